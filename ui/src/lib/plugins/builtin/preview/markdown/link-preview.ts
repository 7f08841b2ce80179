// Link previews of pasted addresses, refused for hosts on this machine or its local networks.

export type LinkPreviewPayload = Record<string, unknown>;

export const LINK_PREVIEW_REFUSED = 'Link previews are not fetched for local or private addresses.';
export const LINK_PREVIEW_BAD_URL = 'Link previews need an http or https address.';

function ipv4Parts(host: string): number[] | null {
	const parts = host.split('.');
	if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p))) return null;
	const numbers = parts.map(Number);
	return numbers.every((n) => n <= 255) ? numbers : null;
}

function isLocalIpv4([a, b]: number[]): boolean {
	return (
		a === 0 || // this network
		a === 10 ||
		a === 127 ||
		(a === 100 && b >= 64 && b <= 127) || // shared address space
		(a === 169 && b === 254) ||
		(a === 172 && b >= 16 && b <= 31) ||
		(a === 192 && b === 168)
	);
}

/** Expands an IPv6 literal to eight 16-bit groups; null when it is not one. */
function ipv6Groups(host: string): number[] | null {
	let text = host.toLowerCase();
	const tail = /(\d+\.\d+\.\d+\.\d+)$/.exec(text);
	if (tail) {
		const v4 = ipv4Parts(tail[1]);
		if (!v4) return null;
		text = text.slice(0, -tail[1].length) + `${((v4[0] << 8) | v4[1]).toString(16)}:${((v4[2] << 8) | v4[3]).toString(16)}`;
	}
	const halves = text.split('::');
	if (halves.length > 2) return null;
	const parse = (s: string) => (s === '' ? [] : s.split(':').map((g) => (/^[0-9a-f]{1,4}$/.test(g) ? parseInt(g, 16) : NaN)));
	const head = parse(halves[0]);
	const rest = halves.length === 2 ? parse(halves[1]) : [];
	const missing = 8 - head.length - rest.length;
	if (halves.length === 1 ? head.length !== 8 : missing < 1) return null;
	const groups = halves.length === 2 ? [...head, ...new Array(missing).fill(0), ...rest] : head;
	return groups.some(Number.isNaN) ? null : groups;
}

function isLocalIpv6(groups: number[]): boolean {
	const first = groups[0];
	if (groups.every((g) => g === 0)) return true; // unspecified
	if (groups.slice(0, 7).every((g) => g === 0) && groups[7] === 1) return true; // loopback
	if ((first & 0xfe00) === 0xfc00) return true; // unique local
	if ((first & 0xffc0) === 0xfe80) return true; // link-local
	// IPv4-mapped and IPv4-compatible addresses carry an IPv4 host.
	if (groups.slice(0, 5).every((g) => g === 0) && (groups[5] === 0xffff || groups[5] === 0)) {
		return isLocalIpv4([groups[6] >> 8, groups[6] & 0xff, groups[7] >> 8, groups[7] & 0xff]);
	}
	return false;
}

/** Why a link preview of `url` is refused, or null when it may be fetched. Names are left to the core. */
export function linkPreviewRefusal(url: string): string | null {
	let parsed: URL;
	try {
		parsed = new URL(url.trim());
	} catch {
		return LINK_PREVIEW_BAD_URL;
	}
	if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return LINK_PREVIEW_BAD_URL;
	const host = parsed.hostname.toLowerCase().replace(/\.$/, '');
	if (host === 'localhost' || host.endsWith('.localhost')) return LINK_PREVIEW_REFUSED;
	const v4 = ipv4Parts(host);
	if (v4) return isLocalIpv4(v4) ? LINK_PREVIEW_REFUSED : null;
	if (host.startsWith('[') && host.endsWith(']')) {
		const groups = ipv6Groups(host.slice(1, -1).replace(/%.*$/, ''));
		if (!groups || isLocalIpv6(groups)) return LINK_PREVIEW_REFUSED;
	}
	return null;
}

export async function fetchLinkPreview(
	url: string,
	invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>
): Promise<LinkPreviewPayload> {
	const refusal = linkPreviewRefusal(url);
	if (refusal) throw new Error(refusal);
	return invoke<LinkPreviewPayload>('fetch_link_preview_cmd', { url: url.trim() });
}
