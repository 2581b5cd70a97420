// The Docs tab: the request's Markdown beside its preview. Docs arrive from imports and syncs, so
// the preview renders no raw HTML and follows only http, https and mailto links, through the
// shell's opener.
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openExternal } from "../../shell/links";
import { joinTableRows, safeDocsUrl } from "./docs";
import { TextArea } from "./fields";
import type { EditorPanelProps } from "./registry";
import { docsTexts } from "./strings";

const components: Components = {
  a({ href, children }) {
    const target = safeDocsUrl(href ?? "");
    if (target === "") return <span className="docs-link-removed">{children}</span>;
    return (
      <a
        href={target}
        rel="noopener noreferrer"
        onClick={(event) => {
          event.preventDefault();
          void openExternal(target);
        }}
      >
        {children}
      </a>
    );
  },
};

export function DocsPreview({ markdown }: { markdown: string }) {
  if (markdown.trim() === "") return <p className="panel-empty">{docsTexts.empty}</p>;
  return (
    <Markdown remarkPlugins={[remarkGfm]} skipHtml urlTransform={safeDocsUrl} components={components}>
      {joinTableRows(markdown)}
    </Markdown>
  );
}

export function DocsPanel({ draft, onPatch }: EditorPanelProps) {
  return (
    <div className="docs-panel">
      <TextArea
        className="docs-text"
        label={docsTexts.label}
        placeholder={docsTexts.placeholder}
        value={draft.docsMarkdown}
        rows={16}
        onChange={(docsMarkdown) => onPatch({ docsMarkdown })}
      />
      <section className="docs-preview" aria-label={docsTexts.preview}>
        <DocsPreview markdown={draft.docsMarkdown} />
      </section>
    </div>
  );
}
