// The one way the page saves a file it made: a blob through an anchor with a download name; in
// the desktop program the engine's download lands in the download directory.

/** How long the blob's address stays valid for the download to read it. */
const keepMs = 60_000;

export async function downloadBlob(blob: Blob, fileName: string): Promise<void> {
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = fileName;
  anchor.rel = "noopener";
  anchor.style.display = "none";
  document.body.append(anchor);
  try {
    anchor.click();
  } finally {
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), keepMs);
  }
}
