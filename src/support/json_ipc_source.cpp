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
  explicit IpcSource(const json& value) : current_(&value) {}
  explicit IpcSource(json&& owned)
      : owned_(std::make_unique<json>(std::move(owned))), current_(owned_.get()) {}

  Result<Token> begin_value() override {
    const json& value = *current_;
    Token token;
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
    json object = json::object();
    for (std::size_t i = mark; i < kept_.size(); ++i) object[kept_[i].first] = *kept_[i].second;
    kept_.resize(mark);
    return std::make_unique<IpcSource>(std::move(object));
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
    const json* container;
    std::size_t index;                      // arrays
    json::object_t::const_iterator entry;  // objects
  };

  std::unique_ptr<json> owned_;  // the object of entries set aside, for a flattened record
  const json* current_;          // the value begin_value reads next
  std::vector<Frame> frames_;
  std::vector<std::pair<std::string, const json*>> kept_;
};

}  // namespace

Status read_ipc(const nlohmann::json& value, const ReadFn& read) {
  IpcSource source(value);
  return read(source);
}

}  // namespace quelvar::support
