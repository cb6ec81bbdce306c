#pragma once

// The visible-text rules of e-mail bodies (namespace tolvane::HtmlTextTransformer): which text of
// an HTML or plain-text part a reader sees and which of it the sender wrote, the walk that lets a
// translator rewrite exactly that text, and the language samples cut from it.

#include "extension/visible_text/code_log_filter.h"
#include "extension/visible_text/forward_state.h"
#include "extension/visible_text/html_tag_scanner.h"
#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/plain_visible_text.h"
#include "extension/visible_text/quote_rules.h"
#include "extension/visible_text/text_units.h"
