// The texts made from summary entries: the one-line sentence, the Markdown summary for pull
// requests, the plain one for commit messages, and the default messages of a push and a restore.
import { countOf } from "../../shell/strings";
import type { Change, ChangeKind } from "./changes";
import type { MergeEntity } from "./conflicts";
import { messageTexts, summaryTexts, sentenceTexts, changeWords, entityNouns } from "./strings";
import { type SummaryEntry, shortName } from "./summary";

const changeOrder: readonly ChangeKind[] = ["added", "modified", "deleted"];
const sentenceOrder: readonly MergeEntity[] = ["request", "folder", "environment", "collection"];
const groupOrder: readonly MergeEntity[] = ["collection", "request", "folder", "environment"];
const maxMethodLength = 20;
/** Entries stop before one would bring the text this close to its limit. */
const limitMargin = 90;

/** "2 requests added, 1 changed; 1 folder removed; collection settings changed; credentials present". */
export function summarySentence(entries: readonly SummaryEntry[]): string {
  if (entries.length === 0) return sentenceTexts.noChanges;
  const groups: string[] = [];
  for (const entity of sentenceOrder) {
    const ofEntity = entries.filter((entry) => entry.entity === entity);
    if (ofEntity.length === 0) continue;
    if (entity === "collection") {
      groups.push(sentenceTexts.collectionChanged);
      continue;
    }
    const counts = changeOrder
      .map((change) => [change, ofEntity.filter((entry) => entry.change === change).length] as const)
      .filter(([, count]) => count > 0);
    const noun = entityNouns[entity];
    groups.push(
      counts
        .map(([change, count], index) => (index === 0 ? `${countOf(count, noun.one, noun.many)} ${changeWords[change]}` : `${count} ${changeWords[change]}`))
        .join(", "),
    );
  }
  if (entries.some((entry) => entry.credentials.length > 0)) groups.push(sentenceTexts.credentialsPresent);
  return groups.join("; ");
}

/** Backslash before * _ [ ] < > | and backslash, backquotes as apostrophes, a zero-width space after "@". */
export function escapeMarkdown(text: string): string {
  return text.replace(/[*_[\]<>|\\]/g, "\\$&").replace(/`/g, "'").replace(/@/g, "@\u200b");
}

function methodText(method: string): string {
  return method.slice(0, maxMethodLength).replace(/`/g, "'");
}

function grouped(entries: readonly SummaryEntry[]): Array<{ entity: MergeEntity; entries: SummaryEntry[] }> {
  return groupOrder
    .map((entity) => ({
      entity,
      entries: changeOrder.flatMap((change) => entries.filter((entry) => entry.entity === entity && entry.change === change)),
    }))
    .filter((group) => group.entries.length > 0);
}

function markdownLine(entry: SummaryEntry): string {
  const method = entry.method === "" ? "" : `\`${methodText(entry.method)}\` `;
  const where = entry.where === "" ? "" : ` (in ${escapeMarkdown(entry.where)})`;
  const details = entry.details.length === 0 ? "" : `: ${entry.details.map(escapeMarkdown).join(", ")}`;
  const credentials = entry.credentials.length === 0 ? "" : summaryTexts.markdownCredentials(entry.credentials.map(escapeMarkdown).join(", "));
  return `- ${changeWords[entry.change]} ${method}**${escapeMarkdown(shortName(entry.name))}**${where}${details}${credentials}`;
}

function plainLine(entry: SummaryEntry): string {
  const method = entry.method === "" ? "" : `${methodText(entry.method)} `;
  const where = entry.where === "" ? "" : ` (in ${entry.where})`;
  const details = entry.details.length === 0 ? "" : `: ${entry.details.join(", ")}`;
  const credentials = entry.credentials.length === 0 ? "" : summaryTexts.plainCredentials(entry.credentials.join(", "));
  return `- ${changeWords[entry.change]} ${entityNouns[entry.entity].one} ${method}"${shortName(entry.name)}"${where}${details}${credentials}`;
}

// Adds pieces while the text stays more than the margin away from the limit, then says how many
// entries it left out.
function withinLimit(head: string, pieces: ReadonlyArray<readonly string[]>, total: number, limit: number): string {
  let text = head;
  let added = 0;
  outer: for (const group of pieces) {
    for (const piece of group) {
      if (text.length + piece.length > limit - limitMargin) break outer;
      text += piece;
      added += 1;
    }
  }
  return added === total ? text : `${text}\n\n${summaryTexts.more(total - added)}`;
}

export function markdownSummary(name: string, entries: readonly SummaryEntry[], limit = 2200): string {
  const withCredentials = entries.filter((entry) => entry.credentials.length > 0).length;
  let head = `${summaryTexts.markdownHeading}\n\n**${escapeMarkdown(shortName(name))}**: ${summarySentence(entries)}.`;
  if (withCredentials > 0) head += `\n\n${summaryTexts.credentialsParagraph(withCredentials)}`;
  const groups = grouped(entries);
  // A group's first line carries its heading, so the heading counts toward the margin with it.
  const pieces = groups.map((group) =>
    group.entries.map((entry, index) => `${index === 0 ? `\n\n**${summaryTexts.groupTitles[group.entity]}**\n\n` : "\n"}${markdownLine(entry)}`),
  );
  return withinLimit(head, pieces, pieces.flat().length, limit);
}

export function plainSummary(name: string, entries: readonly SummaryEntry[], limit = 1200): string {
  const pieces = grouped(entries).map((group) => group.entries.map((entry) => `\n${plainLine(entry)}`));
  return withinLimit(`${summaryTexts.plainHeading}${summarySentence(entries)}`, pieces, pieces.flat().length, limit);
}

/** The message without any summary it already carried, an empty line, then the plain summary. */
export function commitMessageWithSummary(message: string, plain: string): string {
  const cut = message.indexOf(messageTexts.summaryMarker);
  return `${(cut >= 0 ? message.slice(0, cut) : message).trimEnd()}\n\n${plain}`;
}

/** "Update Demo from Quelvar (2 added, 1 changed)": the collection record itself is not counted. */
export function defaultPushMessage(name: string, outgoing: readonly Change[]): string {
  const counted = outgoing.filter((change) => change.entity !== "collection");
  const count = (kind: ChangeKind) => counted.filter((change) => change.change === kind).length;
  const parts = [
    [count("added"), messageTexts.added],
    [count("modified"), messageTexts.changed],
    [count("deleted"), messageTexts.deleted],
  ] as const;
  const counts = parts.filter(([n]) => n > 0).map(([n, text]) => text(n));
  return counts.length === 0 ? messageTexts.push(name) : `${messageTexts.push(name)} (${counts.join(", ")})`;
}

export function restoreMessage(name: string, revision: string): string {
  return messageTexts.restore(name, revision.slice(0, 7));
}
