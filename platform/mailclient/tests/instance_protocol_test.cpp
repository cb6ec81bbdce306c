/*
 * Checks the control protocol's line format from two sides: hand-written lines go to the request
 * parser, and encoded values go back through their matching parsers. The first test fixes what is
 * rejected, the second that nothing is lost on the way.
 */
#include <gtest/gtest.h>

#include "platform/mailclient/instance_protocol.h"

namespace tolvane {
namespace {

using namespace mail_client;
using InstanceProtocol::Command;

TEST(InstanceProtocolTest, ParsesOnlyWellFormedRequests) {
    struct Case {
        std::string line;
        bool valid;
        Command command;
        size_t files;
    };
    // An open without files is valid and gives an empty list. The last row is well-formed JSON,
    // but its 70000 padding characters exceed the limit of 64 * 1024 = 65536 bytes. In rejected
    // rows the command and the count are fillers that are not compared.
    const Case cases[] = {
        {R"({"command":"info"})", true, Command::info, 0},
        {R"({"command":"quit"})", true, Command::quit, 0},
        {R"({"command":"open"})", true, Command::open, 0},
        {R"({"command":"open","files":["/a/b.eml","/c d.eml"]})", true, Command::open, 2},
        {R"({"command":"open","files":["relative.eml"]})", false, Command::open, 0},
        {R"({"command":"open","files":[""]})", false, Command::open, 0},
        {R"({"command":"open","files":"/a.eml"})", false, Command::open, 0},
        {R"({"command":"open","files":[1]})", false, Command::open, 0},
        {R"({"command":"delete"})", false, Command::info, 0},
        {R"({"command":3})", false, Command::info, 0},
        {R"(["info"])", false, Command::info, 0},
        {"not json", false, Command::info, 0},
        {"{\"command\":\"info\",\"pad\":\"" + std::string(70000, 'x') + "\"}", false, Command::info,
         0},
    };
    for (const auto& c : cases) {
        auto request = InstanceProtocol::parseRequest(c.line);
        // The printed line is cut to 80 characters so that a failure in the oversized row stays
        // readable.
        ASSERT_EQ(request.has_value(), c.valid) << c.line.substr(0, 80);
        if (!request) continue;
        EXPECT_EQ(request->command, c.command);
        EXPECT_EQ(request->files.size(), c.files);
    }
}

TEST(InstanceProtocolTest, RequestsAndAnswersRoundTripAsSingleLines) {
    const std::string open = InstanceProtocol::encodeRequest({Command::open, {"/tmp/a\nb.eml"}});
    // find() gives the first newline, so equality with the last index proves there is exactly one.
    // A raw newline inside the path would end the line in the middle of the JSON.
    EXPECT_EQ(open.find('\n'), open.size() - 1);  // a newline in a path is escaped
    EXPECT_EQ(InstanceProtocol::parseRequest(open)->files.front(), "/tmp/a\nb.eml");

    InstanceProtocol::Info info{"app.tolvane.mail", 4242, 1'800'000'000.25, true,
                                InstanceProtocol::WindowFrame{10, 20, 1100, 700}};
    auto back = InstanceProtocol::parseInfo(InstanceProtocol::encodeInfo(info));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier, "app.tolvane.mail");
    EXPECT_EQ(back->processIdentifier, 4242);
    EXPECT_DOUBLE_EQ(back->startTime, 1'800'000'000.25);
    EXPECT_TRUE(back->frontmost);
    ASSERT_TRUE(back->frame);
    EXPECT_EQ(back->frame->width, 1100);
    // A missing frame must come back missing, not as a frame of zero size.
    info.frame.reset();
    EXPECT_FALSE(InstanceProtocol::parseInfo(InstanceProtocol::encodeInfo(info))->frame);

    auto refused =
        InstanceProtocol::parseResult(InstanceProtocol::encodeResult({false, "refused"}));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error, "refused");
    // An error reply must not parse as an Info with default fields, or isRunning() would take a
    // refusal for a running instance.
    EXPECT_FALSE(InstanceProtocol::parseInfo(R"({"ok":false,"error":"forbidden"})"));
}

}  // namespace
}  // namespace tolvane
