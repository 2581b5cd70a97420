// The folder-sync rows of the command table: listing, reading, writing and removing the files of
// a linked folder, and this computer's name.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/rows/rows.h"
#include "folder_sync/folder_sync.h"
#include "shell/ipc/arguments.h"

namespace quelvar::app {
namespace {

using Texts = std::vector<std::string>;

Reply folder_sync_device_name(const Invocation&) { return json_reply(folder_sync::device_name()); }

// The text arguments under `keys`, read in order, then the file work as one blocking job
// (`text`, when given, writes its value).
template <class Operation, class... Text>
asio::awaitable<Reply> folder_command(Invocation inv, std::vector<std::string_view> keys, Operation operation,
                                      Text... text) {
  Texts texts;
  for (const std::string_view key : keys) texts.push_back(shell::text_argument(inv, key));
  // A named local: GCC 12 destroys a capturing temporary inside a co_await expression twice.
  auto job = [texts = std::move(texts), operation] { return operation(texts); };
  co_return co_await blocking_reply(std::move(job), text...);
}

std::string files_text(std::vector<folder_sync::FolderFile> files) {
  ordered_json list = ordered_json::array();
  for (auto& file : files) {
    list.push_back(ordered_json{{"path", std::move(file.path)}, {"content", std::move(file.content)}});
  }
  return support::write_json(list);
}

std::string text_or_null(std::optional<std::string> text) {
  return support::write_json(text ? ordered_json(std::move(*text)) : ordered_json(nullptr));
}

asio::awaitable<Reply> folder_sync_list(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "dir"}, [](const Texts& t) { return folder_sync::list(t[0], t[1]); }, files_text);
}

asio::awaitable<Reply> folder_sync_read(Invocation inv) {
  return folder_command(
      std::move(inv), {"root", "path"}, [](const Texts& t) { return folder_sync::read(t[0], t[1]); }, text_or_null);
}

asio::awaitable<Reply> folder_sync_write(Invocation inv) {
  return folder_command(std::move(inv), {"root", "path", "content"},
                        [](const Texts& t) { return folder_sync::write(t[0], t[1], t[2]); });
}

asio::awaitable<Reply> folder_sync_remove(Invocation inv) {
  return folder_command(std::move(inv), {"root", "path"},
                        [](const Texts& t) { return folder_sync::remove(t[0], t[1]); });
}

}  // namespace

Rows folder_sync_rows() {
  return {
      shell::inline_command("folder_sync_device_name", folder_sync_device_name),
      shell::task_command("folder_sync_list", folder_sync_list),
      shell::task_command("folder_sync_read", folder_sync_read),
      shell::task_command("folder_sync_write", folder_sync_write),
      shell::task_command("folder_sync_remove", folder_sync_remove),
  };
}

}  // namespace quelvar::app
