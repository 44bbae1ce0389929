// A game shared by a link: the recording, compressed by the browser's own deflate (the
// zlib format, as the desktop's `tarven --share` writes it), in base64url after #game=.
// The fragment is never sent to a server, and it is only ever read as a recording.
'use strict';

window.TarvenLinks = (function () {
  // No game comes near it; more is a link made to fill memory.
  const kLargestRecording = 16 << 20;

  function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  async function linkOf(text) {
    const packed = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate'));
    const bytes = new Uint8Array(await new Response(packed).arrayBuffer());
    return `${location.origin}${location.pathname}#game=${toBase64Url(bytes)}`;
  }

  // The recording in a #game= fragment; throws an Error that says what is wrong.
  async function textOfLink(hash) {
    const data = hash.slice('#game='.length).split('&')[0];
    if (!/^[A-Za-z0-9_-]+$/.test(data) || data.length % 4 === 1) throw new Error('it is not base64url');
    const binary = atob(data.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const parts = [];
    let size = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > kLargestRecording) throw new Error('it does not unpack');
        parts.push(value);
      }
    } catch (error) {
      reader.cancel().catch(() => {});
      throw new Error('it does not unpack');
    }
    return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
  }

  return { linkOf, textOfLink };
})();
