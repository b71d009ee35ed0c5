// The metadata line reader of the online lookup, the query text and the downloaded package's name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/device_record.h"
#include "update/online_lookup.h"
#include "update/online_metadata.h"
#include "temp_stream.h"

namespace {

struct SearchCase {
    const char* label;
    std::string document;
    const char* key;
    metadata_search_result result;
    std::string value;
};

metadata_search_result search(const std::string& document, const char* key, std::string& value) {
    FILE* stream = temp_stream();
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary stream";
        return METADATA_KEY_MISSING;
    }
    std::fwrite(document.data(), 1, document.size(), stream);
    std::rewind(stream);
    const metadata_search_result result =
        find_metadata_value(stream, key, std::string(key) == "Version", value);
    std::fclose(stream);
    return result;
}

}  // namespace

TEST(OnlineMetadata, KeyLinesAndTheirValues) {
    const std::string url = "https://127.0.0.1:8443/pkg/HVC1f3a1661.pkg";
    // A URL line of exactly 255 characters, followed by its line end.
    const std::string long_url = "https://h/" + std::string(255 - 8 - 10 - 1, 'a');
    const std::string line255 = "\"URL\": \"" + long_url + "\"";
    ASSERT_EQ(line255.size(), 255u);
    const std::vector<SearchCase> cases = {
        {"comma after the value", "{\n  \"Version\": \"231.0.1.0\",\n", "Version", METADATA_VALUE_FOUND, "231.0.1.0"},
        {"no comma after the value", "\"URL\": \"" + url + "\"\n}\n", "URL", METADATA_VALUE_FOUND, url},
        {"CRLF line ends", "{\r\n\"Version\": \"231.0.1.0\",\r\n\"URL\": \"" + url + "\"\r\n", "URL",
         METADATA_VALUE_FOUND, url},
        {"CRLF, version", "{\r\n\"Version\": \"231.0.1.0\"\r\n", "Version", METADATA_VALUE_FOUND, "231.0.1.0"},
        {"last line without a line end", "\"Version\": \"7.1.0.0\"", "Version", METADATA_VALUE_FOUND, "7.1.0.0"},
        {"a 255-character line keeps its closing quote", line255 + "\n", "URL", METADATA_VALUE_FOUND, long_url},
        {"longer than 255 characters: the value's end is in the next piece",
         "\"URL\": \"https://h/" + std::string(300, 'b') + "\"\n", "URL", METADATA_VALUE_FOUND, ""},
        {"the key in a later piece of a long line", std::string(255, ' ') + "\"Version\": \"1.2.3.4\"\n", "Version",
         METADATA_VALUE_FOUND, "1.2.3.4"},
        {"No Data available before any Version line", "{\n\"Status\": \"No Data available\",\n\"Version\": \"1.0\"\n",
         "Version", METADATA_NO_DATA, ""},
        {"No Data available after the Version line", "\"Version\": \"1.0\",\n\"Note\": \"No Data available\"\n",
         "Version", METADATA_VALUE_FOUND, "1.0"},
        {"no URL line", "{\n\"Version\": \"1.0\"\n}\n", "URL", METADATA_KEY_MISSING, ""},
        {"empty document", "", "Version", METADATA_KEY_MISSING, ""},
        {"a comma inside the quotes leaves no value", "\"URL\": \"https://a,b\"\n", "URL", METADATA_VALUE_FOUND, ""},
        {"no colon", "\"URL\" \"https://a\"\n", "URL", METADATA_VALUE_FOUND, ""},
        {"no closing quote", "\"Version\": \"1.0\n", "Version", METADATA_VALUE_FOUND, ""},
        {"the first key line counts", "\"URL\": \"\",\n\"URL\": \"" + url + "\"\n", "URL", METADATA_VALUE_FOUND, ""},
    };
    for (const SearchCase& c : cases) {
        std::string value = "stale";
        EXPECT_EQ(search(c.document, c.key, value), c.result) << c.label;
        EXPECT_EQ(value, c.value) << c.label;
    }
}

TEST(OnlineMetadata, QueryTextAndPackageName) {
    EXPECT_EQ(qrelnvm_online_package_name(0x1234, 0x0abc), "HVC1234abc.pkg");
    EXPECT_EQ(qrelnvm_online_package_name(0x1f3a, 0x1661), "HVC1f3a1661.pkg");
    device_record record{};
    record.vendor_id = 0x1F3A;
    record.device_id = 0x0abc;
    record.subsys_vendor_id = 0x00F1;
    record.subsys_device_id = 0x8002;
    EXPECT_EQ(qrelnvm_online_query(record), "PCI-ID=1f3a:0abc:00f1:8002");
}
