// Root and relative-text checks, the shown form of paths, and the temporary sibling's name.
#include "folder_sync/paths.h"

#include <cerrno>

#include "folder_sync/texts.h"
#include "support/digest.h"
#include "support/os_error.h"
#include "support/utf8.h"

namespace quelvar::folder_sync {

using support::Failure;
using support::Result;

Result<std::string> root_of(std::string_view root) {
  if (root.empty() || root.front() != '/') return Failure{std::string(texts::kNotAFullPath)};
  // A NUL would cut the path short in every system call and name another folder.
  if (root.find('\0') != std::string_view::npos) return Failure{support::os_error(root, EINVAL)};
  return std::string(root);
}

Result<Target> inside(std::string_view root, std::string_view relative) {
  Target target{std::string(root), {}};
  if (relative.empty()) return target;
  const Failure refused{texts::not_inside(relative)};
  if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos) {
    return refused;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    const std::string_view piece =
        relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return refused;
    target.pieces.emplace_back(piece);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return target;
}

std::string joined(const Target& target, std::size_t count) {
  std::string path = target.root;
  for (std::size_t i = 0; i < count && i < target.pieces.size(); ++i) {
    if (path.empty() || path.back() != '/') path += '/';
    path += target.pieces[i];
  }
  return path;
}

std::string temporary_sibling(std::string_view name) {
  // The extension is what follows the last dot, unless that dot opens the name (".yaml" has
  // none). An extension that is not valid UTF-8 is dropped, as if it were empty.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + "..quelvar-tmp";
  if (!support::is_valid_utf8(name.substr(dot + 1))) {
    return std::string(name.substr(0, dot)) + "..quelvar-tmp";
  }
  return std::string(name) + ".quelvar-tmp";
}

std::string fitting_sibling(std::string_view name, std::size_t name_max) {
  std::string sibling = temporary_sibling(name);
  if (sibling.size() <= name_max) return sibling;
  return "." + support::sha256_hex(name).substr(0, 32) + ".quelvar-tmp";
}

}  // namespace quelvar::folder_sync
