// The ES module's wasm: the file beside the module, found through its URL, so that bundlers and
// plain <script type="module"> find it alike.
function loadPelvanoWasm() {
  const url = new URL("pelvano-player.wasm", import.meta.url);
  const fetched = () => fetch(url).then((response) => {
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return response;
  });
  const compileWhole = () => fetched().then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
  if (typeof WebAssembly.compileStreaming !== "function") return compileWhole();
  // A server that sends the wasm under another type than application/wasm: compiled whole.
  return WebAssembly.compileStreaming(fetched()).catch(compileWhole);
}
