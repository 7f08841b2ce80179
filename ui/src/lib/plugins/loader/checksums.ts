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

const order = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/**
 * SHA-256 over "name\0byte length\0content\0" of each file, in the order of those texts. Each
 * file is encoded once and the parts are hashed as they stand: file names hold no NUL, so the name
 * orders two parts unless two are equal.
 */
export async function checksumCandidate(files: { filename: string; content: string }[]): Promise<string> {
	return (await checkCandidate(files)).checksum;
}

/** The candidate's checksum and the bytes it was taken over: each file's UTF-8, in the order given. */
export async function checkCandidate(files: { filename: string; content: string }[]): Promise<{ checksum: string; bytes: Uint8Array<ArrayBuffer>[] }> {
	const encoded = files.map((f) => encoder.encode(f.content));
	const parts = files.map((f, i) => ({ name: canonicalAssetName(f.filename), bytes: encoded[i], content: f.content }));
	parts.sort((a, b) => order(a.name, b.name) || order(`${a.bytes.length}\0${a.content}`, `${b.bytes.length}\0${b.content}`));
	const heads = parts.map((p) => encoder.encode(`${p.name}\0${p.bytes.length}\0`));
	const all = new Uint8Array(parts.reduce((n, p, i) => n + heads[i].length + p.bytes.length + 1, 0));
	let at = 0;
	parts.forEach((p, i) => {
		all.set(heads[i], at);
		all.set(p.bytes, (at += heads[i].length));
		at += p.bytes.length + 1;
	});
	return { checksum: await sha256Hex(all), bytes: encoded };
}
