#pragma once
#include <string>
#include <vector>

namespace vz {

// A JSON text written front to back: objects and arrays opened and closed in order, members
// and elements separated as they come. Strings are UTF-8 and escaped as JSON requires.
class JsonText {
public:
    JsonText& beginObject(const std::string& key = {});
    JsonText& endObject();
    JsonText& beginArray(const std::string& key = {});
    JsonText& endArray();
    JsonText& value(const std::string& key, const std::string& text);
    JsonText& value(const std::string& key, const char* text) { return value(key, std::string(text)); }
    JsonText& value(const std::string& key, long long number);
    JsonText& value(const std::string& key, int number) { return value(key, static_cast<long long>(number)); }
    JsonText& value(const std::string& key, bool flag);
    // A count that may be unknown (negative): null then.
    JsonText& count(const std::string& key, long long number);
    // An element of the current array.
    JsonText& element(const std::string& text) { return value({}, text); }
    JsonText& element(long long number) { return value({}, number); }

    const std::string& text() const { return text_; }

private:
    void member(const std::string& key);
    JsonText& close(char bracket);

    std::string text_;
    std::vector<bool> first_;   // per open level: no member written yet
};

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);

}  // namespace vz
