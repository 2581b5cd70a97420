// Links to export files: the checks on a pasted link, providers and their rewrites, expiry, and the
// meaning of a download's answer per provider, with the file name from Content-Disposition.
import { describe, expect, it } from "vitest";
import { dispositionFileName, readDownload, readLink, type DownloadAnswer, type ImportLink } from "./links";
import { failureOf } from "./testing";

const now = Date.UTC(2026, 0, 15, 12, 0, 0);

describe("readLink", () => {
  it.each([
    ["not a URL", "orders.json", "Paste a full link that starts with https://"],
    ["blank", "   ", "Paste a full link that starts with https://"],
    ["another scheme", "ftp://h/c.json", "Only https links can be imported."],
    ["a file link", "file:///home/me/c.json", "Only https links can be imported."],
    ["a user name", "https://me@h/c.json", "Links with a user name or password are not supported. Use a presigned or shared link instead."],
    ["a password", "https://me:pw@h/c.json", "Links with a user name or password are not supported. Use a presigned or shared link instead."],
    ["a Google document", "https://docs.google.com/document/d/abc/edit", "Google Docs, Sheets and Slides cannot be imported. Upload the .json or .yaml file to Drive and share that file."],
    ["a Google sheet", "https://docs.google.com/spreadsheets/d/abc/edit#gid=0", "Google Docs, Sheets and Slides cannot be imported. Upload the .json or .yaml file to Drive and share that file."],
    ["Google slides", "https://docs.google.com/presentation/d/abc", "Google Docs, Sheets and Slides cannot be imported. Upload the .json or .yaml file to Drive and share that file."],
    ["a Drive link without a file id", "https://drive.google.com/drive/folders", "This Google Drive link has no file id. Use Share → Copy link on the file itself."],
  ])("refuses %s", (_, text, message) => {
    expect(failureOf(() => readLink(text, now))).toBe(message);
  });

  it.each([
    ["a plain link, fragment removed", "https://files.example.com/exports/c%20one.json?v=2#top", "https://files.example.com/exports/c%20one.json?v=2", "url", "URL", "c one.json"],
    ["a plain http link", "http://127.0.0.1:8080/x.json", "http://127.0.0.1:8080/x.json", "url", "URL", "x.json"],
    ["a host alone", "https://files.example.com", "https://files.example.com/", "url", "URL", "files.example.com"],
    ["a Drive file page", "https://drive.google.com/file/d/FILE_1/view?usp=sharing", "https://drive.google.com/uc?export=download&id=FILE_1", "google-drive", "Google Drive", "uc"],
    ["a Drive open link", "https://drive.google.com/open?id=FILE_2", "https://drive.google.com/uc?export=download&id=FILE_2", "google-drive", "Google Drive", "uc"],
    ["a GitHub blob page", "https://github.com/acme/api/blob/main/c.json", "https://raw.githubusercontent.com/acme/api/main/c.json", "github", "GitHub", "c.json"],
    ["a GitHub raw page", "https://github.com/acme/api/raw/v1.2/dir/c.yaml", "https://raw.githubusercontent.com/acme/api/v1.2/dir/c.yaml", "github", "GitHub", "c.yaml"],
    ["a GitHub repository page", "https://github.com/acme/api", "https://github.com/acme/api", "url", "URL", "api"],
    ["raw GitHub content", "https://raw.githubusercontent.com/acme/api/main/c.json", "https://raw.githubusercontent.com/acme/api/main/c.json", "github", "GitHub", "c.json"],
    ["a gist", "https://gist.githubusercontent.com/me/123/raw/c.json", "https://gist.githubusercontent.com/me/123/raw/c.json", "github", "GitHub", "c.json"],
    ["a Dropbox share", "https://www.dropbox.com/s/abc/c.json?DL=0", "https://www.dropbox.com/s/abc/c.json?dl=1", "dropbox", "Dropbox", "c.json"],
    ["a presigned S3 link", "https://b.example.net/c.json?X-Amz-Signature=ab&X-Amz-Credential=x", "https://b.example.net/c.json?X-Amz-Signature=ab&X-Amz-Credential=x", "s3", "Amazon S3 (presigned)", "c.json"],
    ["an S3 link signed the old way", "https://b.example.net/c.json?AWSAccessKeyId=a&Signature=s", "https://b.example.net/c.json?AWSAccessKeyId=a&Signature=s", "s3", "Amazon S3 (presigned)", "c.json"],
    ["an S3 host", "https://bucket.s3.eu-west-1.amazonaws.com/c.json", "https://bucket.s3.eu-west-1.amazonaws.com/c.json", "s3", "Amazon S3 (presigned)", "c.json"],
    ["an old-style S3 host", "https://s3-us-west-2.amazonaws.com/bucket/c.json", "https://s3-us-west-2.amazonaws.com/bucket/c.json", "s3", "Amazon S3 (presigned)", "c.json"],
    ["another AWS host", "https://api.execute-api.us-east-1.amazonaws.com/c.json", "https://api.execute-api.us-east-1.amazonaws.com/c.json", "url", "URL", "c.json"],
    ["a GCS API host", "https://storage.googleapis.com/bucket/c.json", "https://storage.googleapis.com/bucket/c.json", "gcs", "Google Cloud Storage", "c.json"],
    ["the GCS browser host, switched", "https://storage.cloud.google.com/bucket/c.json", "https://storage.googleapis.com/bucket/c.json", "gcs", "Google Cloud Storage", "c.json"],
    ["a GCS signature elsewhere", "https://cdn.example.com/c.json?x-goog-signature=1", "https://cdn.example.com/c.json?x-goog-signature=1", "gcs", "Google Cloud Storage", "c.json"],
    ["an OSS host", "https://bucket.oss-cn-hangzhou.aliyuncs.com/c.json", "https://bucket.oss-cn-hangzhou.aliyuncs.com/c.json", "oss", "Alibaba Cloud OSS", "c.json"],
    ["an OSS signature", "https://cdn.example.com/c.json?OSSAccessKeyId=k&Signature=s", "https://cdn.example.com/c.json?OSSAccessKeyId=k&Signature=s", "oss", "Alibaba Cloud OSS", "c.json"],
    ["an Azure blob host", "https://acct.blob.core.windows.net/box/c.json", "https://acct.blob.core.windows.net/box/c.json", "azure", "Azure Blob Storage (SAS)", "c.json"],
    ["an Azure SAS elsewhere", "https://cdn.example.com/c.json?sv=2024-01-01&sig=abc", "https://cdn.example.com/c.json?sv=2024-01-01&sig=abc", "azure", "Azure Blob Storage (SAS)", "c.json"],
  ])("reads %s", (_, text, url, id, display, fileName) => {
    const link = readLink(text, now);
    expect(link.url).toBe(url);
    expect(link.provider.id).toBe(id);
    expect(link.provider.display).toBe(display);
    expect(link.fileName).toBe(fileName);
    expect(link.displayUrl).toBe(url.replace(/\?.*$/, ""));
  });

  it("gives each signed-storage provider and Drive and GitHub their hints", () => {
    expect(readLink("https://bucket.s3.amazonaws.com/c.json", now).provider.hint).toBe("aws s3 presign s3://bucket/collection.json --expires-in 3600");
    expect(readLink("https://github.com/a/b/blob/main/c.json", now).provider.hint).toBe("Paste the file link; it is opened as raw");
    expect(readLink("https://h/c.json", now).provider.hint).toBe("");
  });

  it.each([
    ["S3", "https://b.s3.amazonaws.com/c.json?X-Amz-Date=20191231T230000Z&X-Amz-Expires=3600&X-Amz-Signature=ab", "2020-01-01 00:00"],
    ["GCS", "https://storage.googleapis.com/b/c.json?X-Goog-Date=20260115T110000Z&X-Goog-Expires=3599&X-Goog-Signature=1", "2026-01-15 11:59"],
    ["OSS", "https://b.oss-cn-hangzhou.aliyuncs.com/c.json?x-oss-date=20260101T000000Z&x-oss-expires=60", "2026-01-01 00:01"],
    ["Azure", "https://a.blob.core.windows.net/c/c.json?sv=2024-01-01&se=2026-01-15T11:30:00Z&sig=x", "2026-01-15 11:30"],
    ["a numeric expiry", "https://cdn.example.com/c.json?Expires=1700000000", "2023-11-14 22:13"],
    ["expiring at this very moment", `https://cdn.example.com/c.json?expires=${now / 1000}`, "2026-01-15 12:00"],
  ])("refuses an expired %s link before any download", (_, text, when) => {
    expect(failureOf(() => readLink(text, now))).toBe(`This link expired at ${when} UTC. Create a new one.`);
  });

  it("keeps the expiry of a link that is still valid", () => {
    const link = readLink("https://b.s3.amazonaws.com/c.json?X-Amz-Date=20260115T115000Z&X-Amz-Expires=3600&X-Amz-Signature=ab", new Date(now));
    expect(link.expiresAt).toBe(Date.UTC(2026, 0, 15, 12, 50, 0));
    expect(readLink("https://h/c.json", now).expiresAt).toBeNull();
  });
});

describe("readDownload", () => {
  const answer = (status: number, headers: [string, string][] = [], body = '{"ok":1}', truncated = false): DownloadAnswer => ({
    status,
    headers: headers.map(([name, value]) => ({ name, value })),
    bytes: new TextEncoder().encode(body),
    truncated,
  });
  const links: [string, ImportLink][] = [
    ["plain", readLink("http://127.0.0.1:8080/x.json", now)],
    ["github", readLink("https://github.com/a/b/blob/main/c.json", now)],
    ["google-drive", readLink("https://drive.google.com/file/d/F/view", now)],
    ["s3", readLink("https://b.s3.amazonaws.com/c.json", now)],
    ["azure", readLink("https://a.blob.core.windows.net/c/c.json", now)],
    ["gcs", readLink("https://storage.googleapis.com/b/c.json", now)],
    ["oss", readLink("https://b.oss-cn-beijing.aliyuncs.com/c.json", now)],
    ["dropbox", readLink("https://www.dropbox.com/s/x/c.json", now)],
  ];
  const refused: Record<string, string> = {
    plain: " The file is not public. Use a presigned or shared link.",
    github: " The file is not public. Use a presigned or shared link.",
    "google-drive": ' Share the file with "Anyone with the link", or download it and import the file.',
  };
  const signedRefused = " The link was refused: it may have expired, or it was not signed for downloading (GET).";

  it.each(links)("reads a 200 from %s", (_, link) => {
    const download = readDownload(link, answer(200));
    expect(download.text).toBe('{"ok":1}');
    expect(download.fileName).toBe(link.fileName);
    expect(download.bytes).toEqual(new TextEncoder().encode('{"ok":1}'));
  });

  it.each(links.flatMap(([kind, link]) => [401, 403, 404, 500].map((status) => [kind, status, link] as const)))(
    "explains a refusal from %s with %i",
    (kind, status, link) => {
      const tail = status === 404 ? " The file was not found." : status === 500 ? "" : (refused[kind] ?? signedRefused);
      expect(failureOf(() => readDownload(link, answer(status)))).toBe(`${link.displayUrl} answered ${status}.${tail}`);
    },
  );

  it("names the acceptance check's 404", () => {
    expect(failureOf(() => readDownload(readLink("http://127.0.0.1:8080/x.json", now), answer(404)))).toBe(
      "http://127.0.0.1:8080/x.json answered 404. The file was not found.",
    );
  });

  it("refuses a body cut at the limit", () => {
    expect(failureOf(() => readDownload(links[0][1], answer(200, [], "{", true)))).toBe("The file is larger than 20 MB.");
  });

  it("takes the file name from Content-Disposition when there is one", () => {
    const download = readDownload(links[0][1], answer(200, [["Content-Disposition", `attachment; filename="old.json"; filename*=UTF-8''%C3%BCber.json`]]));
    expect(download.fileName).toBe("über.json");
  });

  it.each([
    [`attachment; filename="quoted name.json"`, "quoted name.json"],
    ["attachment; filename=plain.json", "plain.json"],
    [`attachment; filename*=UTF-8''caf%C3%A9.yaml`, "café.yaml"],
    [`attachment; filename*=utf-8'en'n%C3%A4me.json; filename="fallback.json"`, "näme.json"],
    [`attachment; filename*=ISO-8859-1''x.json; filename="fallback.json"`, "fallback.json"],
    [`attachment; filename*=UTF-8''bad%ZZ.json; filename="fallback.json"`, "fallback.json"],
    [`attachment; filename="a\\"b.json"`, 'a"b.json'],
    [`attachment; filename="../../etc/c.json"`, "c.json"],
    ["inline", ""],
  ])("reads %s", (value, name) => {
    expect(dispositionFileName(value)).toBe(name);
  });
});
