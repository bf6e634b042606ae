#include "VQJsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Reads the text without building anything but the keys of the objects still open; the keys of
// an object are compared when it closes.
class KeyCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth_ == open_.size()) open_.emplace_back();
    open_[depth_++].clear();
    return true;
  }
  bool key(string_t& key) override {
    open_[depth_ - 1].push_back(std::move(key));
    return true;
  }
  bool end_object() override {
    std::vector<std::string>& keys = open_[--depth_];
    if (keys.size() < 2) return true;
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // One list per nesting level, kept for reuse by the next object at that level.
  std::vector<std::vector<std::string>> open_;
  std::size_t depth_ = 0;
};
}  // namespace

namespace VQJsonText {

bool hasUniqueKeys(const QByteArray& text) {
  KeyCheck check;
  try {
    return nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &check,
                                     nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<QJsonObject> object(const QByteArray& text) {
  if (text.isEmpty() || !hasUniqueKeys(text)) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

std::optional<QJsonObject> object(const QString& text) { return object(text.toUtf8()); }

}  // namespace VQJsonText
