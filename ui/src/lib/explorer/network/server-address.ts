// What the user types as a server address, as host, share and port.
export interface ParsedServerAddress {
	host: string;
	share: string;
	port?: number;
}

export const SHARE_REQUIRED_MESSAGE = 'Include the share in the server address (e.g. smb://nas.local/media)';

const trimSlashes = (text: string) => text.trim().replace(/^\/+|\/+$/g, '');

/** Splits at the first "/"; null when a "/" has nothing before it. */
function splitHostShare(rest: string): { host: string; share: string } | null {
	const slash = rest.indexOf('/');
	if (slash < 0) return { host: rest.trim(), share: '' };
	const host = rest.slice(0, slash).trim();
	if (host === '') return null;
	return { host, share: trimSlashes(rest.slice(slash + 1)) };
}

function validPort(text: string): number | undefined {
	if (!/^\d+$/.test(text)) return undefined;
	const port = Number(text);
	return port >= 1 && port <= 65535 ? port : undefined;
}

function splitPort(host: string): { host: string; port?: number } {
	if (host.startsWith('[')) {
		const close = host.indexOf(']');
		if (close < 0) return { host };
		const rest = host.slice(close + 1);
		const port = validPort(rest.startsWith(':') ? rest.slice(1) : rest);
		return port === undefined ? { host: host.slice(1, close) } : { host: host.slice(1, close), port };
	}
	const colon = host.lastIndexOf(':');
	if (colon > 0) {
		const port = validPort(host.slice(colon + 1));
		if (port !== undefined) return { host: host.slice(0, colon), port };
	}
	return { host };
}

export function parseServerAddress(text: string): ParsedServerAddress {
	const trimmed = text.trim();
	const lower = trimmed.toLowerCase();
	let parts: { host: string; share: string } | null = null;
	for (const scheme of ['smb://', 'cifs://']) {
		if (lower.startsWith(scheme)) parts = splitHostShare(trimmed.slice(scheme.length));
		if (parts) break;
	}
	if (!parts && trimmed.startsWith('\\\\')) parts = splitHostShare(trimmed.slice(2).replace(/\\/g, '/'));
	if (!parts) {
		const slashed = trimmed.replace(/\\/g, '/');
		if (slashed.indexOf('/', 1) > 0) {
			const split = splitHostShare(slashed);
			if (split && split.host !== '' && split.share !== '') parts = split;
		}
	}
	parts ??= { host: trimmed, share: '' };
	const { host, port } = splitPort(parts.host);
	const parsed: ParsedServerAddress = { host, share: trimSlashes(parts.share) };
	if (port !== undefined) parsed.port = port;
	return parsed;
}

export function formatServerAddress(host: string, share: string, port?: number | null): string {
	const withPort = port != null && port !== 445 ? `${host.trim()}:${port}` : host.trim();
	return `smb://${withPort}/${trimSlashes(share)}`;
}
