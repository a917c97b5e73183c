// Stand-in of the printer maker's detail-memory programs "LinuxMFD" (device,
// dump file, kind, first, last, user: reads the printer, leaves
// "LinuxMFD.ret" and the dump) and "bemamfd" / "bemamfd2" (target, dump,
// kind, first, last, user: leaves the target). Each run appends its name and
// arguments as one line to "bemamfd.chamadas", skips the file it would leave
// when "<name>.sem_arquivo" exists, and exits with the status written in
// "<name>.saida" (0 when that file is missing), all in the working directory.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string nome = argv[0];
  nome = nome.substr(nome.rfind('/') + 1);
  std::string linha = nome;
  for (int i = 1; i < argc; ++i) linha += " " + std::string(argv[i]);
  std::ofstream("bemamfd.chamadas", std::ios::app) << linha << '\n';
  const bool deixa = !std::ifstream(nome + ".sem_arquivo");
  if (deixa && nome == "LinuxMFD") {
    std::ofstream("LinuxMFD.ret") << "0\n";
    if (argc > 2) std::ofstream(argv[2]) << "MFD " << linha << '\n';
  } else if (deixa && argc > 1) {
    std::ofstream(argv[1]) << "LEGAL " << linha << '\n';
  }
  int saida = 0;
  std::ifstream(nome + ".saida") >> saida;
  return saida;
}
