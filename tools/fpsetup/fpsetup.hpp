// The set-up tool's whole run as a function, so that tests run it in their
// own process beneath their interposers; the program's main only calls it.
#ifndef YV_FPSETUP_HPP
#define YV_FPSETUP_HPP

// Runs fpsetup with the program's arguments (argv[0] the program name);
// answers its exit status.
int fpsetup_executa(int argc, char** argv);

#endif
