// Path split and join with the short and long limits; disk flushes.
#include "path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// The result of one split in comparable form: the flags answered and the three parts as strings.
// The drive is left out because the helper below checks it on every call.
struct Parts {
  int flags;
  std::string dir, name, ext;
};

Parts split(const char* path, bool longer) {
  // The buffers have the long sizes and so serve both forms. The drive starts as "x" to prove that
  // the split really empties it.
  char drive[YNT_TAM_DRIVE] = "x", dir[YNT_TAM_DIRETORIO], name[YNT_TAM_NOME_X], ext[YNT_TAM_EXTENSAO_X];
  int f = longer ? YntSplitPath_x(path, drive, dir, name, ext) : YntSplitPath(path, drive, dir, name, ext);
  EXPECT_STREQ(drive, "");
  return {f, dir, name, ext};
}

}  // namespace

TEST(Path, Split) {
  struct Case {
    const char* path;
    bool longer;
    Parts want;
  };
  // The flags add up as 8 for a directory, 4 for a name and 2 for an extension, so 14 means all
  // three. A leading dot counts as the start of an extension, which leaves ".profile" without a
  // name, while the dot in "dir.d/file" is ignored because it lies in the directory.
  const Case cases[] = {
      {"/var/data/registers.dat", false, {14, "/var/data/", "register", ".dat"}},
      {"/var/data/registers.dat", true, {14, "/var/data/", "registers", ".dat"}},
      {"report", false, {4, "", "report", ""}},
      {"a/..", false, {8, "a/..", "", ""}},
      {"a/b/.", false, {8, "a/b/.", "", ""}},
      {".", false, {8, ".", "", ""}},
      {"..", false, {8, "..", "", ""}},
      {".profile", false, {2, "", "", ".pro"}},
      {".profile", true, {2, "", "", ".profile"}},
      {"dir.d/file", false, {12, "dir.d/", "file", ""}},
      {"a.tar.gz", false, {6, "", "a.tar", ".gz"}},
      {"/tmp/", false, {8, "/tmp/", "", ""}},
      {"", false, {0, "", "", ""}},
      {nullptr, false, {0, "", "", ""}},
      {"x.extension-of-twenty-five", true, {6, "", "x", ".extension-of-twent"}},
  };
  for (const auto& c : cases) {
    // Streaming a null char pointer is not allowed, hence the substitute text.
    SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
    Parts p = split(c.path, c.longer);
    EXPECT_EQ(p.flags, c.want.flags);
    EXPECT_EQ(p.dir, c.want.dir);
    EXPECT_EQ(p.name, c.want.name);
    EXPECT_EQ(p.ext, c.want.ext);
  }
}

TEST(Path, SplitCutsTheDirectoryAndAcceptsNullOuts) {
  std::string longdir(100, 'd');
  std::string path = longdir + "/f.txt";
  Parts p = split(path.c_str(), false);
  // The cut also drops the closing '/', which was character 101 of the directory.
  EXPECT_EQ(p.dir, std::string(65, 'd'));
  EXPECT_EQ(YntSplitPath(path.c_str(), nullptr, nullptr, nullptr, nullptr), 14);
}

TEST(Path, Join) {
  struct Case {
    const char *drive, *dir, *name, *ext;
    bool longer;
    const char* want;
  };
  // The drive is put in front as it stands, with no separator: "C:x" and "d" give "C:xd/". An
  // extension without other parts still gets its dot.
  const Case cases[] = {
      {nullptr, "/tmp", "report", "txt", false, "/tmp/report.txt"},
      {nullptr, "/tmp/", "report", ".txt", false, "/tmp/report.txt"},
      {"", "", "report", "", false, "report"},
      {nullptr, nullptr, nullptr, "txt", false, ".txt"},
      {"C:x", "d", "a-name-longer-than-fourteen", "extension", false, "C:xd/a-name-longer-.exte"},
      {nullptr, "d", "a-name-longer-than-fourteen", ".extension", true, "d/a-name-longer-than-fourteen.extension"},
      {nullptr, nullptr, nullptr, nullptr, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // The long size is enough for both forms.
    char out[YNT_TAM_CAMINHO_X];
    if (c.longer) {
      YntMakePath_x(out, c.drive, c.dir, c.name, c.ext);
    } else {
      YntMakePath(out, c.drive, c.dir, c.name, c.ext);
    }
    EXPECT_STREQ(out, c.want);
  }
}

// The out path never takes more than its documented size, whatever the parts.
TEST(Path, JoinStaysInsideItsBuffer) {
  std::string big(300, 'z');
  char out[YNT_TAM_CAMINHO];
  YntMakePath(out, big.c_str(), big.c_str(), big.c_str(), big.c_str());
  EXPECT_EQ(std::string(out), "zzz" + std::string(66, 'z') + "/" + std::string(14, 'z') + "." + std::string(4, 'z'));
  // 3 + 66 + 1 + 14 + 1 + 4 = 89: the cut parts fill the buffer exactly, leaving one byte for the
  // NUL.
  EXPECT_EQ(std::strlen(out), sizeof out - 1);
  char outx[YNT_TAM_CAMINHO_X];
  YntMakePath_x(outx, big.c_str(), big.c_str(), big.c_str(), big.c_str());
  // Here the sum is 3 + 66 + 1 + 40 + 1 + 19 = 130.
  EXPECT_EQ(std::strlen(outx), sizeof outx - 1);
}

TEST(Path, DiskFlushes) {
  FILE* f = std::fopen("data.bin", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  EXPECT_EQ(YntFlushEmArquivo(f), 0);
  // The stream was flushed just above, so the descriptor already has the three bytes to sync.
  EXPECT_EQ(YntFlushEmHandle(fileno(f)), 0);
  std::fclose(f);
  EXPECT_EQ(YntFlushEmArquivo(nullptr), -1);
  EXPECT_EQ(YntFlushEmHandle(-1), -1);
  // A stream whose buffered bytes cannot be written reports the failure.
  FILE* ro = std::fopen("data.bin", "rb");
  ASSERT_NE(ro, nullptr);
  // A descriptor open only for reading can be synced as well.
  EXPECT_EQ(YntFlushEmHandle(fileno(ro)), 0);
  std::fclose(ro);
  // Writes to this device fail for lack of space, so the byte waiting in the stream makes fflush
  // fail before any sync is tried. Where the device cannot be opened the check is passed over.
  FILE* full = std::fopen("/dev/full", "wb");
  if (full != nullptr) {
    std::fputs("x", full);
    EXPECT_EQ(YntFlushEmArquivo(full), -1);
    std::fclose(full);
  }
}

TEST(Path, RemovableUnitTable) {
  EXPECT_STREQ(YntTabUnidDisco, "/mnt/floppy");
  EXPECT_EQ(sizeof YntTabUnidDisco, 80u);
  // The bytes after the text are zero up to the last one, so the table can be read as a string.
  EXPECT_EQ(YntTabUnidDisco[79], '\0');
}
