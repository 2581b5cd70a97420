// The IPC form: a value the shell has already parsed. Its objects keep one value per key in
// ascending byte order, so keys arrive in that order and no key can repeat; there are no
// positions to report.
#include <nlohmann/json.hpp>

#include "support/json_read.h"

namespace quelvar::support {
namespace {

using Kind = Token::Kind;
using json = nlohmann::json;

class IpcSource final : public ValueSource {
 public:
  using Entries = std::vector<std::pair<std::string, const json*>>;

  explicit IpcSource(const json& value) : current_(&value) {}
  // Entries set aside, shown as one object; they point into the value the shell parsed.
  explicit IpcSource(Entries entries) : buffered_(true), entries_(std::move(entries)) {}

  Result<Token> begin_value() override {
    Token token;
    if (buffered_ && !virtual_begun_) {
      virtual_begun_ = true;
      token.kind = Kind::object;
      frames_.push_back({nullptr, 0, {}});
      return token;
    }
    const json& value = *current_;
    switch (value.type()) {
      case json::value_t::null:
        return token;
      case json::value_t::boolean:
        token.kind = Kind::boolean;
        token.boolean = value.get<bool>();
        return token;
      case json::value_t::number_unsigned:
        token.kind = Kind::unsigned_integer;
        token.unsigned_value = value.get<std::uint64_t>();
        return token;
      case json::value_t::number_integer: {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) {  // "-0" parses as a signed zero
          token.kind = Kind::unsigned_integer;
          token.unsigned_value = static_cast<std::uint64_t>(number);
        } else {
          token.kind = Kind::negative_integer;
          token.negative_value = number;
        }
        return token;
      }
      case json::value_t::number_float:
        token.kind = Kind::floating;
        token.floating_value = value.get<double>();
        return token;
      case json::value_t::string:
        token.kind = Kind::string;
        token.text = value.get_ref<const json::string_t&>();
        return token;
      case json::value_t::array:
        token.kind = Kind::array;
        frames_.push_back({&value, 0, {}});
        return token;
      case json::value_t::object:
        token.kind = Kind::object;
        frames_.push_back({&value, 0, value.get_ref<const json::object_t&>().begin()});
        return token;
      default:  // binary values and discarded ones never come from parsed text
        return Failure{"expected value"};
    }
  }

  Result<bool> next_element() override {
    Frame& frame = frames_.back();
    const auto& array = frame.container->get_ref<const json::array_t&>();
    if (frame.index == array.size()) {
      frames_.pop_back();
      return false;
    }
    current_ = &array[frame.index++];
    return true;
  }

  Result<std::optional<std::string>> next_key() override {
    Frame& frame = frames_.back();
    if (!frame.container) {  // the entries set aside
      if (frame.index == entries_.size()) {
        frames_.pop_back();
        return std::optional<std::string>();
      }
      const auto& [key, value] = entries_[frame.index++];
      current_ = value;
      return std::optional<std::string>(key);
    }
    if (frame.entry == frame.container->get_ref<const json::object_t&>().end()) {
      frames_.pop_back();
      return std::optional<std::string>();
    }
    current_ = &frame.entry->second;
    std::optional<std::string> key(frame.entry->first);
    ++frame.entry;
    return key;
  }

  Status skip_value() override { return {}; }

  Status buffer_value(std::string key) override {
    kept_.emplace_back(std::move(key), current_);
    return {};
  }

  std::size_t buffered_count() const override { return kept_.size(); }

  std::unique_ptr<ValueSource> take_buffered(std::size_t mark) override {
    Entries entries(std::make_move_iterator(kept_.begin() + static_cast<long>(mark)),
                    std::make_move_iterator(kept_.end()));
    kept_.resize(mark);
    return std::make_unique<IpcSource>(std::move(entries));
  }

  Failure wrong_type(const Token& found, std::string_view expected) override {
    return fail("invalid type: " + found_text(found) + ", expected " + std::string(expected));
  }

  Failure too_many_elements(std::size_t) override {
    const auto total = frames_.back().container->size();
    return fail("invalid length " + std::to_string(total) + ", expected fewer elements in array");
  }

  Failure fail(std::string message) override { return Failure{std::move(message)}; }

 private:
  struct Frame {
    const json* container;                  // null for the entries set aside
    std::size_t index;                      // arrays and entries
    json::object_t::const_iterator entry;  // objects
  };

  const json* current_ = nullptr;  // the value begin_value reads next
  std::vector<Frame> frames_;
  Entries kept_;  // set aside by buffer_value

  bool buffered_ = false;
  bool virtual_begun_ = false;
  Entries entries_;
};

}  // namespace

Status read_ipc(const nlohmann::json& value, const ReadFn& read) {
  IpcSource source(value);
  return read(source);
}

}  // namespace quelvar::support
