/*
 * Checks when ForwardState decides that the body of a forwarded message has begun. Each case
 * builds a fresh state, passes a single run to observeRun and reads bodySeen. The first test keeps
 * the run and varies the quote position; the second keeps the position and varies the text.
 */
#include "extension/visible_text/forward_state.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using HtmlTextTransformer::ForwardState;

ForwardState state(bool active, std::int64_t depth, bool forwardInQuote) {
    ForwardState s;
    s.active = active;
    s.quoteDepth = depth;
    s.forwardInQuote = forwardInQuote;
    return s;
}

TEST(ForwardStateTest, ObservesOnlyRunsAtTheForwardedLevel) {
    struct Case {
        bool active;
        std::int64_t depth;
        bool forwardInQuote;
        bool expectedBodySeen;
    } cases[] = {
        {false, 0, false, false},                           // not a forwarded message
        {true, 0, false, true},   {true, 1, false, false},  // inside an ordinary quote
        {true, 1, true, true},                              // inside the forward's container
        {true, 2, true, false},                             // a quote inside the forward
    };
    for (const Case& c : cases) {
        ForwardState s = state(c.active, c.depth, c.forwardInQuote);
        s.observeRun("Hello Bob, see below.");
        EXPECT_EQ(s.bodySeen, c.expectedBodySeen)
            << c.active << " depth " << c.depth << " in quote " << c.forwardInQuote;
    }
}

TEST(ForwardStateTest, HeaderLinesAreNotBody) {
    struct Case {
        std::string run;
        bool expectedBodySeen;
    } cases[] = {
        {"---------- Forwarded message ---------\nFrom: Ann\nDate: Mon\nSubject: Hi\nTo: Bob",
         false},
        {"---------- Forwarded message --------- Hello there", false},  // no line break: all header
        {"---------- Forwarded message ---------\nHello there", true},
        {"Begin forwarded message: From: Ann", false},  // the part after the colon
        {"Begin forwarded message: Hello", true},
        {"Inicio del mensaje reenviado:", false},
        {"From: a\r\nSENT: b\n\tCc: c\xE2\x80\xA8Subject: d\n\nDate: e", false},
        {"From: a\nHello", true},
        {"Ann", true},  // a sender's name alone
        {"  \n \t ", false},
        {"", false},
        {"Fromage is cheese", true},
    };
    for (const Case& c : cases) {
        ForwardState s = state(true, 0, false);
        s.observeRun(c.run);
        EXPECT_EQ(s.bodySeen, c.expectedBodySeen) << c.run;
    }
}

}  // namespace
}  // namespace tolvane
