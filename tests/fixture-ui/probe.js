// The probes the end-to-end tests call through WebDriver; each resolves with what it observed.
window.probes = {
  moduleWorker(value) {
    return new Promise((resolve, reject) => {
      const worker = new Worker("/worker.js", { type: "module" });
      worker.onmessage = (event) => resolve(event.data);
      worker.onerror = (event) => reject(new Error(event.message || "worker failed"));
      worker.postMessage(value);
    });
  },
  async dynamicImport(value) {
    const module = await import("/lazy.js");
    return module.double(value);
  },
  async wasm(a, b) {
    const { instance } = await WebAssembly.instantiateStreaming(fetch("/add.wasm"));
    return instance.exports.add(a, b);
  },
  download(name, text) {
    const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = name;
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return true;
  },
  downloadLink(url) {
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = "";
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    return true;
  },
  async chosenFile() {
    const file = document.getElementById("file").files[0];
    return file ? { name: file.name, text: await file.text() } : null;
  },
};
document.title = "Quelvar";
