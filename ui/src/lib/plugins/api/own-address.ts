// Whether a request address reaches the program itself: any spelling of a loopback or
// unspecified address at the program's own port. The URL parser has already turned decimal,
// hex and octal IPv4 forms into dotted ones and compressed IPv6 text; the address is then read
// as numbers, never compared as text.

const defaultPort = (protocol: string) => (protocol === 'https:' ? '443' : protocol === 'http:' ? '80' : '');
const portOf = (url: URL) => url.port || defaultPort(url.protocol);

function ipv4Octets(host: string): number[] | undefined {
	const parts = host.split('.');
	if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p))) return undefined;
	const octets = parts.map(Number);
	return octets.every((o) => o <= 255) ? octets : undefined;
}

/** The eight 16-bit groups of an IPv6 address in the URL parser's form (hex groups, "::"). */
function ipv6Groups(text: string): number[] | undefined {
	const halves = text.split('::');
	if (halves.length > 2) return undefined;
	const read = (part: string) => (part === '' ? [] : part.split(':').map((g) => (/^[0-9a-f]{1,4}$/i.test(g) ? parseInt(g, 16) : NaN)));
	const head = read(halves[0]);
	const rest = halves.length === 2 ? read(halves[1]) : [];
	const groups = halves.length === 2 ? [...head, ...Array<number>(Math.max(0, 8 - head.length - rest.length)).fill(0), ...rest] : head;
	if (groups.length !== 8 || groups.some((g) => Number.isNaN(g))) return undefined;
	return groups;
}

function ipv4IsLocal(octets: number[]): boolean {
	return octets[0] === 127 || octets[0] === 0;
}

/** Loopback or unspecified, in any form: 127.0.0.0/8, 0.0.0.0/8, ::1, ::, and IPv4 in IPv6. */
export function isLoopbackHost(hostname: string): boolean {
	let host = hostname.toLowerCase();
	if (host.endsWith('.')) host = host.slice(0, -1);
	if (host === 'localhost' || host.endsWith('.localhost')) return true;
	if (host.startsWith('[') && host.endsWith(']')) {
		const groups = ipv6Groups(host.slice(1, -1));
		if (!groups) return false;
		const upper = groups.slice(0, 5).every((g) => g === 0);
		if (upper && groups[5] === 0 && groups[6] === 0 && (groups[7] === 0 || groups[7] === 1)) return true;
		// IPv4-mapped (::ffff:a.b.c.d) and IPv4-compatible (::a.b.c.d) forms.
		if (upper && (groups[5] === 0xffff || groups[5] === 0)) return ipv4IsLocal([groups[6] >> 8, groups[6] & 0xff]);
		return false;
	}
	const octets = ipv4Octets(host);
	return octets !== undefined && ipv4IsLocal(octets);
}

/** Whether `url` names the program at `ownOrigin` (same port, a loopback or unspecified host). */
export function reachesOwnAddress(url: URL, ownOrigin: string): boolean {
	let own: URL;
	try {
		own = new URL(ownOrigin);
	} catch {
		return true;
	}
	if (url.origin === own.origin) return true;
	return portOf(url) === portOf(own) && isLoopbackHost(url.hostname);
}
