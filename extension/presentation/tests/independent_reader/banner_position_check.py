#!/usr/bin/python3
"""Checks, with a reader that shares no code with the extension, where the in-email banner lands.

Usage: banner_position_check.py SENTENCE FILE...

Each FILE is a message (.eml, read with Python's email module; its text/html part is checked) or
an HTML text in UTF-8. The HTML's bytes are parsed with html5lib, which decodes them (a byte-order
mark first) and builds the tree as browsers do, and the banner must be:
- there once, as an element with the id "tolvane-banner" holding SENTENCE;
- the first content of the body: before it, the body holds only white space, comments, the
  banner's own style element and its checkbox (nothing the sender wrote);
- under no ancestor that hides it (a "hidden" attribute, display:none, visibility:hidden);
- in no attribute value and no text (the marker comment is a comment node);
- styled by inline declarations that are all important, so no style sheet of the sender's can
  restyle or hide it;
- out of the document type's way: a document type still opens the document (else the page is
  drawn in quirks mode), and no byte-order mark shows in the body's text.
Prints one line per file and exits 1 when any check fails (2 when html5lib is missing).
"""

import email
import email.policy
import re
import sys

try:
    import html5lib
except ImportError:
    print("python3-html5lib is not installed (scripts/setup installs it)")
    sys.exit(2)

MARKER = " tolvane-banner "
BANNER_ID = "tolvane-banner"
HIDING = re.compile(r"display\s*:\s*none|visibility\s*:\s*hidden", re.IGNORECASE)


def html_of(path):
    """The HTML's bytes and the encoding its label names."""
    with open(path, "rb") as handle:
        data = handle.read()
    if not path.endswith(".eml"):
        return data, "utf-8"
    message = email.message_from_bytes(data, policy=email.policy.default)
    for part in message.walk():
        if part.get_content_type() == "text/html":
            return part.get_payload(decode=True), part.get_content_charset()
    raise ValueError("the message has no text/html part")


def elements(node):
    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            yield child
            yield from elements(child)


def all_nodes(node):
    for child in node.childNodes:
        yield child
        yield from all_nodes(child)


def is_banner_own(node):
    """The banner's style element, its checkbox, or white space and comments."""
    if node.nodeType == node.COMMENT_NODE:
        return True
    if node.nodeType == node.TEXT_NODE:
        return node.data.strip(" \t\n\r\f") == ""
    if node.nodeType != node.ELEMENT_NODE:
        return False
    if node.tagName == "style":
        return "#tolvane-banner" in node.toxml()
    return node.tagName == "input" and node.getAttribute("id") == "tolvane-banner-dismiss"


def declarations(style):
    return [d.strip() for d in style.split(";") if d.strip()]


def problems(html, encoding, sentence):
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("dom"))
    document = parser.parse(html, transport_encoding=encoding)
    found = []
    if any(error == "unexpected-doctype" for _, error, _ in parser.errors):
        found.append("a document type no longer opens the document")
    banners = [e for e in elements(document) if e.getAttribute("id") == BANNER_ID]
    if len(banners) != 1:
        return ["%d elements with the banner's id" % len(banners)]
    banner = banners[0]
    text = "".join(n.data for n in all_nodes(banner) if n.nodeType == n.TEXT_NODE)
    if sentence not in text:
        found.append("the banner does not hold the sentence")

    body = document.getElementsByTagName("body")[0]
    if banner.parentNode is not body:
        found.append("the banner's parent is <%s>, not the body" % banner.parentNode.nodeName)
    else:
        for node in body.childNodes:
            if node is banner:
                break
            if not is_banner_own(node):
                shown = node.toxml()[:60] if hasattr(node, "toxml") else repr(node)
                found.append("the body starts with the sender's %r" % shown)
                break

    ancestor = banner.parentNode
    while ancestor is not None and ancestor.nodeType == ancestor.ELEMENT_NODE:
        if ancestor.hasAttribute("hidden") or HIDING.search(ancestor.getAttribute("style")):
            found.append("hidden by its ancestor <%s>" % ancestor.tagName)
        ancestor = ancestor.parentNode

    for element in elements(document):
        for name, value in element.attributes.items():
            if "<!--" + MARKER + "-->" in value or 'id="tolvane-banner' in value:
                found.append("inside the value of %s of <%s>" % (name, element.tagName))
    comments = [n for n in all_nodes(document) if n.nodeType == n.COMMENT_NODE]
    if not any(c.data == MARKER for c in comments):
        found.append("the marker comment is not a comment")
    for node in all_nodes(body):
        if node.nodeType == node.TEXT_NODE and "\ufeff" in node.data:
            found.append("a byte-order mark in the text of <%s>" % node.parentNode.nodeName)
    for node in all_nodes(document):
        if node.nodeType == node.TEXT_NODE and "tolvane-banner" in node.data:
            if node.parentNode.nodeName != "style":
                found.append("inside the text of <%s>" % node.parentNode.nodeName)

    for element in [banner] + list(elements(banner)):
        for declaration in declarations(element.getAttribute("style")):
            if not declaration.endswith("!important"):
                found.append("<%s> declares %r without !important" % (element.tagName, declaration))
                break
    return found


def main(arguments):
    if len(arguments) < 2:
        print(__doc__)
        return 2
    sentence = arguments[0]
    failed = False
    for path in arguments[1:]:
        try:
            found = problems(*html_of(path), sentence)
        except Exception as error:  # a file the reader cannot take fails its check
            found = ["unreadable: %s" % error]
        print("%s: %s" % (path, "ok" if not found else "; ".join(found)))
        failed = failed or bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
