// Files and folders behind GBK paths: the border to the operating system's UTF-8 names.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace common::fs {

// The path the operating system sees for a GBK path text (its UTF-8 form; a text that is not
// valid GBK is passed through byte for byte).
std::filesystem::path toOsPath(const std::string& gbkPath);
// The GBK text of an operating-system name (a name that has no GBK form is kept byte for byte).
std::string fromOsPath(const std::filesystem::path& osPath);

bool exists(const std::string& path);
bool isFolder(const std::string& path);
bool isFile(const std::string& path);
// Copies a file, replacing the target.
bool copyFile(const std::string& from, const std::string& to);
// Copies a folder with everything in it into `to` (created when missing), replacing files.
bool copyFolder(const std::string& from, const std::string& to);
bool deleteFile(const std::string& path);
// Creates one folder; true when it exists afterwards.
bool createFolder(const std::string& path);
// Creates every missing folder of the path up to its last separator ("a/b/c/" creates c,
// "a/b/c" creates only a/b).
bool createFolderPath(const std::string& path);
// Deletes a folder with its contents.
bool deleteFolder(const std::string& path);
// Names (not paths) of the plain files / the sub-folders of a folder, sorted by byte order;
// "." and ".." are skipped; every name counts, with or without extension.
std::vector<std::string> listFiles(const std::string& folder);
std::vector<std::string> listFolders(const std::string& folder);

// Whole-file access. Reading returns false for a missing or unreadable file.
bool readWholeFile(const std::string& path, std::string& bytes);
// Creates or replaces the file.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Writes through a temporary file beside the target, flushed to the disk, and renames it, so a
// failed write or a crash never leaves a half-written file behind.
bool writeWholeFileAtomic(const std::string& path, const std::string& bytes);
// Writes files that belong together (path, bytes), all or none: every new content goes into a
// temporary file beside its target and is flushed to the disk, then the targets are replaced in
// order. When one cannot be written or replaced, the targets replaced before it get their former
// content back (a target that did not exist goes again) and false is returned with that file's
// path in `failedPath`.
bool writeFilesTogether(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* failedPath = nullptr);
int64_t fileLength(const std::string& path);

// A new, unique, empty temporary file; its GBK path (empty on failure).
std::string temporaryFileName(const std::string& suffix = "");

// The folder of the running executable, ending without a separator.
std::string runDirectory();
// Joins a folder and a name with exactly one "/".
std::string joinPath(const std::string& folder, const std::string& name);

// A design code, project or category name is a file name: refuses empty and blank-only names,
// blanks at either end, "/", "\", "." and "..", control characters and names too long for the
// file system. Returns the user-facing reason, empty when acceptable (common/names.cpp).
std::string checkFileName(const std::string& name);

// A data or report folder is listed, and projects, categories and report folders inside it are
// deleted with everything they hold: refuses an empty path, a relative one and the root ("/",
// "//", "/a/.." and the like). Returns the user-facing reason, empty when acceptable.
std::string checkDataFolder(const std::string& path);

}  // namespace common::fs
