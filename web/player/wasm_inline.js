// The standalone file's wasm: inside it, as base64, for pages without a build step or a server.
function loadPelvanoWasm() {
  const text = atob("@WASM_BASE64@");
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return WebAssembly.compile(bytes);
}
