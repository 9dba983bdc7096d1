// The path utilities shared with the editor.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <giomm/init.h>
#include <glibmm/fileutils.h>

#include "dialogs/path_utils.h"

namespace lumra::utils {
namespace {

namespace fs = std::filesystem;

// Both functions have to agree on which dot counts: the last one in the last component, with no
// blank after it. 'name.' loses its dot although its extension is empty, and trailing separators
// survive the removal.
TEST(DialogsPaths, Extensions) {
  struct Case {
    const char *path, *removed, *extension;
  };
  const Case cases[] = {
      {"/x/archive.tar.gz", "/x/archive.tar", "gz"},
      {"a. b", "a. b", ""},             // a blank after the only dot: no extension
      {"a.b c", "a.b c", ""},
      {"a\tb.c", "a\tb", "c"},          // white space before the dot does not count
      {"/dir.d/name", "/dir.d/name", ""},
      {"name.", "name", ""},
      {"photo.JPG", "photo", "JPG"},
      {"/a/b.txt/", "/a/b/", "txt"},    // trailing separators belong to no component
      {"/a/b.txt//", "/a/b//", "txt"},
      {"/a/b/", "/a/b/", ""},
      {"", "", ""},
      {"/", "/", ""},
      {"//", "//", ""},
      {"été.png", "été", "png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(removeExtension(c.path).raw(), c.removed) << c.path;
    EXPECT_EQ(getExtension(c.path).raw(), c.extension) << c.path;
  }
}

// With no argv[0] to go by, the folder must still be that of the running binary, found here
// through /proc with links resolved.
TEST(DialogsPaths, ExecutablePathIsTheFolderOfThisTest) {
  const fs::path self = fs::canonical("/proc/self/exe");
  EXPECT_EQ(getExecutablePath(nullptr).raw(), self.parent_path().string());
}

// Gives each test a fresh directory of its own and removes it afterwards, so links and files from
// one test cannot affect another.
class DialogsPathFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lumra-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The steps build on each other: no match, a missing folder, a directory with the right name, then
// a file spelt in another case. The match ignores case, and the result keeps the spelling found on
// disk.
TEST_F(DialogsPathFiles, FindLumraListFile) {
  EXPECT_EQ(findLumraListFile(dir_), "");
  EXPECT_EQ(findLumraListFile(at("missing")), "");
  fs::create_directory(at("lumralist.txt"));  // a folder of that name is skipped
  EXPECT_EQ(findLumraListFile(dir_), "");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // lookup.
  std::ofstream(at("LumraList.TXT")) << "x";
  EXPECT_EQ(findLumraListFile(dir_), at("LumraList.TXT"));
}

TEST_F(DialogsPathFiles, ResolveSymlinks) {
  std::ofstream(at("file")) << "old";
  // A relative target counts from the folder of the link, not the working directory; link2 has an
  // absolute target, so the chain covers both kinds.
  fs::create_symlink("file", at("link1"));
  fs::create_symlink(at("link1"), at("link2"));
  EXPECT_EQ(resolveSymlinks(at("link2")), at("file"));
  EXPECT_EQ(resolveSymlinks(at("file")), at("file"));
  EXPECT_EQ(resolveSymlinks(at("nothing")), at("nothing"));
  // A loop has no end to resolve to, so the starting path comes back. A dangling link still
  // resolves to its target, although nothing exists there.
  fs::create_symlink("loopB", at("loopA"));
  fs::create_symlink("loopA", at("loopB"));
  EXPECT_EQ(resolveSymlinks(at("loopA")), at("loopA"));
  fs::create_symlink("dangling-target", at("dangling"));
  EXPECT_EQ(resolveSymlinks(at("dangling")), at("dangling-target"));
}

// The write must land in the target and leave the link a link; replacing the path itself would
// turn it into a plain file. A missing parent folder is reported by an exception.
TEST_F(DialogsPathFiles, WriteFollowsLinksAndKeepsThem) {
  std::ofstream(at("file")) << "old";
  fs::create_symlink("file", at("link"));
  writeFileFollowingSymlinks(at("link"), "new contents");
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_EQ(Glib::file_get_contents(at("file")), "new contents");
  EXPECT_THROW(writeFileFollowingSymlinks(at("no/such/dir/file"), "x"), Glib::FileError);
}

// The parent comes first, and a folder is not its own subfolder. '/a/bc' begins with the text
// '/a/b' but is a different component, so a plain prefix comparison would get it wrong.
TEST_F(DialogsPathFiles, IsSubdir) {
  Gio::init();  // as the program does at start-up: Gio::File needs its wrappers
  EXPECT_TRUE(isSubdir("/a/b", "/a/b/c"));
  EXPECT_TRUE(isSubdir("/a/b", "/a/b/c/d.txt"));
  EXPECT_FALSE(isSubdir("/a/b", "/a/b"));
  EXPECT_FALSE(isSubdir("/a/b", "/a/bc"));
  EXPECT_FALSE(isSubdir("/a/b/c", "/a/b"));
}

// Plain ASCII passes unchanged. The lone byte e9 is read as Latin-1 and becomes the two bytes c3
// a9.
TEST(DialogsPaths, FileNamesToUtf8) {
  EXPECT_EQ(fname_to_utf8("plain.txt"), "plain.txt");
  // Latin-1 bytes that are neither valid UTF-8 nor valid in the C locale.
  const Glib::ustring converted = fname_to_utf8("caf\xe9");
  EXPECT_TRUE(converted.validate());
  EXPECT_EQ(converted, "caf\xc3\xa9");
}

}  // namespace
}  // namespace lumra::utils
