#include "output_folder.h"

#include "error.h"
#include "files.h"
#include "json_io.h"
#include "os.h"
#include "schema.h"

namespace well::driver {
namespace {

namespace fs = std::filesystem;

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string quoted(const fs::path& path) { return "'" + os::to_utf8(path) + "'"; }

// What the marker says: the document the folder belongs to. One line, so
// it reads the same whatever line end a platform gave it.
std::string marker_text(const std::string& file_name) {
  return "well_structure 为文档 " + file_name + " 建立的输出目录；再次运行这个文档时，其中的输出文件会被替换\n";
}

bool marked_for(const fs::path& folder, const std::string& file_name) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(folder / kFolderMarker, ec))) return false;
  try {
    std::string text = read_file_bytes(folder / kFolderMarker);
    std::erase(text, '\r');
    return text == marker_text(file_name);
  } catch (const Error&) {
    return false;
  }
}

// Refuses a folder the program did not make for this document; true when
// the folder is already there (empty or this document's).
bool check_folder_is_ours(const fs::path& folder, const std::string& file_name) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return false;
  if (!fs::is_directory(status)) {
    fail("输出目录的位置 " + quoted(folder) +
         " 已有同名的文件或链接；为免覆盖它，未写入任何文件，请移走或改名后再运行");
  }
  if ((fs::is_empty(folder, ec) && !ec) || marked_for(folder, file_name)) return true;
  fail("输出目录 " + quoted(folder) + " 已存在，但不是本程序为 " + file_name + " 建立的（没有对应的 " + kFolderMarker +
       " 标记）；为免覆盖其中的文件，未写入任何文件，请移走或改名后再运行");
}

// An output that is the document under another name (a link, a hard link,
// a Windows short name) would be replaced by the run.
void refuse_output_that_is_the_document(const std::string& document, const fs::path& folder,
                                        const std::vector<std::string>& names) {
  const fs::path path = os::from_utf8(document);
  for (const auto& name : names) {
    std::error_code ec;
    if (fs::equivalent(path, folder / name, ec) && !ec) {
      fail("文档 '" + document + "' 与输出文件 " + quoted(folder / name) +
           " 是同一个文件（链接或别名），运行会覆盖它；请把文档复制为别的名字后再运行");
    }
  }
}

// The folder and its copy are spelt as the user spelt the document, with the
// same separator, so the console shows them the same way on every system.
std::size_t name_at(const std::string& document, const std::string& file_name) {
  return document.ends_with(file_name) ? document.size() - file_name.size() : std::string::npos;
}

char separator_of(const std::string& document, const std::string& file_name) {
  const std::size_t at = name_at(document, file_name);
  if (at != std::string::npos && at > 0 && (document[at - 1] == '/' || document[at - 1] == '\\'))
    return document[at - 1];
  return static_cast<char>(fs::path::preferred_separator);
}

std::string beside(const std::string& document, const std::string& file_name, const std::string& name) {
  const std::size_t at = name_at(document, file_name);
  if (at == std::string::npos) return os::to_utf8(os::from_utf8(document).parent_path() / os::from_utf8(name));
  return document.substr(0, at) + name;
}

std::string inside_folder(const std::string& document, const std::string& file_name, const std::string& folder,
                          const std::string& name) {
  return folder + separator_of(document, file_name) + name;
}

void trim_dots_and_blanks(std::string& name) {
  const auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!name.empty() && edge(name.back())) name.pop_back();
  std::size_t begin = 0;
  while (begin < name.size() && edge(name[begin])) ++begin;
  name.erase(0, begin);
}

}  // namespace

std::optional<std::string> name_taken_by_output(const std::string& document, const std::vector<std::string>& outputs) {
  const std::string name = os::to_utf8(os::from_utf8(document).filename());
  for (const auto& output : outputs) {
    if (ascii_lower(name) != ascii_lower(output)) continue;
    if (name == output) return "文档名 '" + name + "' 与输出文件同名，会被覆盖；请改名后再运行";
    return "文档名 '" + name + "' 与输出文件 '" + output + "' 同名（文件名不分大小写），会被覆盖；请改名后再运行";
  }
  return std::nullopt;
}

std::string own_folder_name(const std::string& file_name) {
  const std::string lower = ascii_lower(file_name);
  std::string name = lower.ends_with(".json") ? file_name.substr(0, file_name.size() - 5)
                                              : os::to_utf8(os::from_utf8(file_name).stem());
  trim_dots_and_blanks(name);
  if (name.empty() || name == file_name) {
    name = file_name;
    trim_dots_and_blanks(name);
    name += "_输出";
  }
  return name;
}

OutputPlace prepare_output_place(const std::string& document, const std::vector<std::string>& outputs) {
  if (const auto refusal = name_taken_by_output(document, outputs)) fail(*refusal);
  const fs::path path = os::from_utf8(document);
  const std::string file_name = os::to_utf8(path.filename());
  if (file_name == schema::kDefaultDocument) {
    refuse_output_that_is_the_document(document, path.parent_path(), outputs);
    return {path.parent_path(), document, false};
  }
  // Read first: a document that cannot be read leaves no folder behind.
  std::string bytes;
  try {
    bytes = read_document_bytes(path);
  } catch (const Error& e) {
    fail(std::string("井数据加载失败: ") + e.what());
  }
  const std::string folder_text = beside(document, file_name, own_folder_name(file_name));
  const fs::path folder = os::from_utf8(folder_text);
  if (check_folder_is_ours(folder, file_name)) {
    std::vector<std::string> inside = outputs;
    inside.insert(inside.end(), {schema::kDefaultDocument, kFolderMarker});
    refuse_output_that_is_the_document(document, folder, inside);
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail("无法建立输出目录: " + std::string(os::error_at(ec.value(), folder).what()));
  write_text_file(folder / kFolderMarker, marker_text(file_name));
  write_file_atomically(folder / schema::kDefaultDocument, bytes);
  return {folder, inside_folder(document, file_name, folder_text, schema::kDefaultDocument), true};
}

}  // namespace well::driver
