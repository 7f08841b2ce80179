// SHA-256 checksums of release files: one per asset, and one over the whole candidate file set.
const encoder = new TextEncoder();

async function sha256Hex(bytes: Uint8Array): Promise<string> {
	const digest = await crypto.subtle.digest('SHA-256', bytes as BufferSource);
	return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

export const utf8ByteLength = (text: string) => encoder.encode(text).length;

export const checksumAsset = (content: string) => sha256Hex(encoder.encode(content));

/** themes/<slug>/theme.json becomes theme-<slug>.json; other names stay. */
export function canonicalAssetName(filename: string): string {
	const m = /^themes\/([^/]+)\/theme\.(json|css)$/.exec(filename);
	return m ? `theme-${m[1]}.${m[2]}` : filename;
}

export async function checksumCandidate(files: { filename: string; content: string }[]): Promise<string> {
	const parts = files
		.map((f) => `${canonicalAssetName(f.filename)}\0${utf8ByteLength(f.content)}\0${f.content}\0`)
		.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
	return sha256Hex(encoder.encode(parts.join('')));
}
