// The bytes of a base64 data: URL (the form the back-end writes pictures in), read without a request:
// the page's content policy allows none for such a URL.

export interface DataUrlBytes {
  mime: string;
  data: Uint8Array<ArrayBuffer>;
}

const BASE64_DATA_URL = /^data:([^,;]*)(?:;[^,;]*)*;base64,/i;

/** The media type and bytes of a base64 data: URL; null for any other address or a damaged one. */
export function dataUrlBytes(url: string): DataUrlBytes | null {
  const head = BASE64_DATA_URL.exec(url);
  if (head === null) return null;
  let text: string;
  try {
    text = atob(url.slice(head[0].length));
  } catch {
    return null;
  }
  const data = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) data[i] = text.charCodeAt(i);
  return { mime: head[1], data };
}
