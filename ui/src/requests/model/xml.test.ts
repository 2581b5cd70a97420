import { describe, expect, it } from "vitest";
import { elementText, prettyXml, readXml, xmlNamespace } from "./xml";

describe("readXml", () => {
  it("builds elements with resolved namespaces, decoded attributes and text", () => {
    const root = readXml(
      '<?xml version="1.0"?>\n<!DOCTYPE r [<!ENTITY e "x">]>\n<!-- c -->' +
        '<r xmlns="urn:d" xmlns:p="urn:p" a="1 &amp; &#x41;&#66;&bogus;">' +
        "<p:c xml:lang=\"en\">t&lt;1&gt;<![CDATA[<raw>&amp;]]></p:c><d/>tail" +
        '<p:e xmlns:p="urn:inner"/></r>\n',
    );
    expect(root).toMatchObject({ name: "r", prefix: "", local: "r", namespace: "urn:d", text: "tail", parent: null });
    expect(root.attributes).toEqual({ xmlns: "urn:d", "xmlns:p": "urn:p", a: "1 & AB&bogus;" });
    const [c, d, e] = root.children;
    expect(c).toMatchObject({ name: "p:c", prefix: "p", local: "c", namespace: "urn:p", text: "t<1><raw>&amp;" });
    expect(c.attributes["xml:lang"]).toBe("en");
    expect(c.parent).toBe(root);
    expect(d).toMatchObject({ local: "d", namespace: "urn:d", children: [] });
    expect(e.namespace).toBe("urn:inner");
    expect(readXml("<x:a/>").namespace).toBe("");
    expect(xmlNamespace).toBe("http://www.w3.org/XML/1998/namespace");
  });

  it.each([
    ["&#0;&#1114111;&#1114112;&#x110000;", "&#0;\u{10FFFF}&#1114112;&#x110000;"],
    ["&quot;&apos;&AMP;", "\"'&AMP;"],
  ])("decodes %s", (text, expected) => {
    expect(readXml(`<a>${text}</a>`).text).toBe(expected);
  });

  it.each([
    ["x<a/>", "Text outside the root element (at character 0)"],
    ["<a/> y", "Text outside the root element (at character 5)"],
    ["<a><!-- x</a>", "Unclosed comment (at character 3)"],
    ["<a><![CDATA[x</a>", "Unclosed CDATA section (at character 3)"],
    ["<![CDATA[x]]><a/>", "CDATA outside the root element (at character 0)"],
    ["<?xml version='1.0'", "Unclosed processing instruction (at character 0)"],
    ["<!DOCTYPE a [<!ENTITY b 'c'>", "Unclosed declaration (at character 0)"],
    ["<a></a", "Unclosed end tag (at character 3)"],
    ["</a>", "Unexpected </a> (at character 0)"],
    ["<a></b>", "Unexpected </b>, expected </a> (at character 3)"],
    ["<a>< b/></a>", "Expected an element name (at character 3)"],
    [`<${"n".repeat(513)}/>`, "Expected an element name (at character 0)"],
    ["<a><b>", "Unclosed <b> (at character 3)"],
    ["<a x='1'", "Unclosed <a> (at character 0)"],
    ["<a =1/>", "Bad attribute in <a> (at character 3)"],
    ["<a b/>", "Attribute b in <a> has no value (at character 3)"],
    ["<a b=1/>", "Attribute b in <a> is not quoted (at character 3)"],
    ["<a b='1/>", "Unclosed attribute b in <a> (at character 3)"],
    ["<a/><b/>", "More than one root element (at character 4)"],
    ["<!-- only -->  ", "No root element (at character 15)"],
    ["", "No root element (at character 0)"],
  ])("fails on %j with %j", (text, message) => {
    expect(() => readXml(text)).toThrow(message);
  });

  it("reads a document nested 100,000 deep without overflowing the stack", () => {
    const depth = 100_000;
    const text = "<a>".repeat(depth) + "x" + "</a>".repeat(depth);
    const root = readXml(text);
    let inner = root;
    let levels = 1;
    while (inner.children.length > 0) {
      inner = inner.children[0];
      levels++;
    }
    expect(levels).toBe(depth);
    expect(elementText(root)).toBe("x");
    expect(() => readXml("<a>".repeat(depth))).toThrow(`Unclosed <a> (at character ${3 * (depth - 1)})`);
    // Printed, it would be gigabytes of indentation: shown as it came.
    expect(prettyXml(text)).toBe(text);
    const shallow = "<a>".repeat(1000) + "x" + "</a>".repeat(1000);
    const lines = prettyXml(shallow).split("\n");
    expect(lines).toHaveLength(1999);
    expect(lines[999]).toBe(" ".repeat(2 * 999) + "<a>x</a>");
  });
});

describe("prettyXml", () => {
  it("puts each item on its own line, keeping short elements on one", () => {
    const text = '<?xml version="1.0"?><r><!-- c --><a>  one  </a><b></b><c x="&gt;"/><d><e>t</e>\n  loose  <![CDATA[z]]></d></r>';
    expect(prettyXml(text)).toBe(
      [
        '<?xml version="1.0"?>',
        "<r>",
        "  <!-- c -->",
        "  <a>one</a>",
        "  <b></b>",
        '  <c x="&gt;"/>',
        "  <d>",
        "    <e>t</e>",
        "    loose",
        "    <![CDATA[z]]>",
        "  </d>",
        "</r>",
      ].join("\n"),
    );
    expect(prettyXml("<a><b/></a>", "\t")).toBe("<a>\n\t<b/>\n</a>");
  });

  it.each(["not xml", "  {\"a\":1}", "<a><b></a>", ""])("returns %j unchanged", (text) => {
    expect(prettyXml(text)).toBe(text);
  });
});
