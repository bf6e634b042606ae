// Fuzz target: the repeated-key check that JSON from outside passes before Qt's parser sees it.
// The reference is nlohmann::json, read through its event interface: for every input it accepts
// as JSON, the check must find a repeated key exactly when nlohmann's events show one (keys
// compared after unescaping). Whatever the check lets through is then parsed by Qt, whose leak on
// a repeated key the leak checker of the sanitizer build would report.

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzEnv.h"
#include "VQJsonText.h"

namespace {
class RepeatedKeys : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool repeated = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    open_.emplace_back();
    return true;
  }
  bool key(string_t& key) override {
    open_.back().push_back(key);
    return true;
  }
  bool end_object() override {
    std::vector<std::string>& keys = open_.back();
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) repeated = true;
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<std::vector<std::string>> open_;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), int(size));
  const bool unique = VQJsonText::hasUniqueKeys(text);
  (void)VQJsonText::object(text);
  RepeatedKeys reference;
  bool isJson = false;
  try {
    isJson = nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &reference);
  } catch (const std::exception&) {
    isJson = false;
  }
  // nlohmann::json takes a NUL byte for the end of the text; Qt and the check read on.
  if (isJson && !text.contains('\0'))
    FUZZ_CHECK(unique != reference.repeated,
               QStringLiteral("the check says %1 for %2").arg(unique ? "unique" : "repeated", QString::fromUtf8(text)));
  return 0;
}
