#include "VQJsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The keys of one object still open: a view into the text for a key written without escapes,
// into `unescaped` for one with escapes.
struct OpenObject {
  std::vector<std::string_view> keys;
  bool awaitingKey = true;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, unsigned code) {
  // Lone surrogates are written like any other code point below 0x10000: such a key equals only
  // itself, as it does for Qt.
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The four hex digits at s (already known to be inside the text), or -1.
int hex4(const char* s) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The UTF-8 form of a string body (between its quotes) that contains escapes; false when an
// escape is malformed (Qt refuses such text anyway).
bool unescape(std::string_view raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= raw.size()) return false;
    switch (raw[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (raw.size() - i - 1 < 4) return false;
        int code = hex4(raw.data() + i + 1);
        if (code < 0) return false;
        i += 4;
        // A high surrogate followed by an escaped low one is one code point.
        if (code >= 0xD800 && code < 0xDC00 && raw.size() - i - 1 >= 6 && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
          const int low = hex4(raw.data() + i + 3);
          if (low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        appendUtf8(out, unsigned(code));
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

namespace VQJsonText {

bool hasUniqueKeys(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), size_t(bytes.size()));
  // One entry per open container; objects have their keys, arrays none.
  std::vector<bool> isObject;
  std::vector<OpenObject> objects;  // reused from one object to the next at the same depth
  size_t openObjects = 0;
  std::optional<std::deque<std::string>> unescaped;  // only for keys written with escapes
  std::string scratch;

  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '{':
        isObject.push_back(true);
        if (openObjects == objects.size()) objects.emplace_back();
        objects[openObjects].keys.clear();
        objects[openObjects].awaitingKey = true;
        ++openObjects;
        break;
      case '[':
        isObject.push_back(false);
        break;
      case '}': {
        if (isObject.empty() || !isObject.back()) return false;
        isObject.pop_back();
        std::vector<std::string_view>& keys = objects[--openObjects].keys;
        if (keys.size() > 1) {
          std::sort(keys.begin(), keys.end());
          if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
        }
        break;
      }
      case ']':
        if (isObject.empty() || isObject.back()) return false;
        isObject.pop_back();
        break;
      case ',':
        if (!isObject.empty() && isObject.back()) objects[openObjects - 1].awaitingKey = true;
        break;
      case '"': {
        const size_t start = i + 1;
        size_t end = text.find('"', start);
        if (end == std::string_view::npos) return false;
        // Most strings have no escape: two fast searches find their end.
        const bool escaped = text.substr(start, end - start).find('\\') != std::string_view::npos;
        if (escaped) {
          end = start;
          while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
          if (end >= text.size()) return false;
        }
        if (!isObject.empty() && isObject.back() && objects[openObjects - 1].awaitingKey) {
          OpenObject& open = objects[openObjects - 1];
          std::string_view key = text.substr(start, end - start);
          if (escaped) {
            if (!unescape(key, scratch)) return false;
            if (!unescaped) unescaped.emplace();
            unescaped->push_back(scratch);
            key = unescaped->back();
          }
          open.keys.push_back(key);
          open.awaitingKey = false;
        }
        i = end;
        break;
      }
      default:
        break;  // white space, ':', numbers and literals tell nothing about keys
    }
  }
  return isObject.empty();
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
