// Inputs that once took the process down or read outside their buffers, found by the fuzz targets in
// fuzz/. They matter most in the sanitizer build (scripts/test.sh), where any stray access ends the run.
#include <gtest/gtest.h>

#include <string>

#include "impact/json/document.hpp"
#include "impact/session.hpp"

using impact::Checked;
using impact::Session;
using impact::json::Document;

// A text that ends inside a multi-byte UTF-8 sequence. The parser's encoding check takes as many bytes
// as the lead byte announces, so it must stop at the end of the text rather than read past it. The
// texts are longer than a short-string buffer so that the copy the parser works on is a heap block,
// where ASan sees any byte read beyond it.
TEST(HostileText, TruncatedUtf8AtTheEnd) {
  for (const std::string tail : {"\xC3", "\xE3", "\xE3\x81", "\xF0", "\xF0\x9F", "\xF0\x9F\x98"}) {
    for (const std::string& head : {std::string("[\"") + std::string(40, 'a'), std::string("{\"") + std::string(75, '1')}) {
      const std::string text = head + tail;
      SCOPED_TRACE(text);
      Document d;
      EXPECT_FALSE(d.parse(text));
      EXPECT_EQ(d.error().rfind("invalid unicode code point at line 1 column ", 0), 0u) << d.error();

      Session s;
      const Checked opened = s.open(text);
      ASSERT_FALSE(opened);
      const std::string error = opened.error().message();
      EXPECT_EQ(error.rfind("parse: invalid unicode code point", 0), 0u) << error;
      const std::string response = s.command(text);
      EXPECT_EQ(response.rfind(R"({"ok":false,"error":"parse: invalid unicode code point)", 0), 0u) << response;
    }
  }
}
