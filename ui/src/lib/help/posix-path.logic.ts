// Slash-separated path helpers for documentation files; backslashes count as slashes.

const slashes = (p: string) => p.replace(/\\/g, '/');

export function posixNormalize(path: string): string {
	const p = slashes(path);
	const absolute = p.startsWith('/');
	const out: string[] = [];
	for (const segment of p.split('/')) {
		if (segment === '' || segment === '.') continue;
		if (segment === '..') {
			if (out.length > 0 && out.at(-1) !== '..') out.pop();
			else if (!absolute) out.push('..');
			continue;
		}
		out.push(segment);
	}
	const joined = out.join('/');
	return absolute ? `/${joined}` : joined || '.';
}

export function posixJoin(...parts: string[]): string {
	return posixNormalize(parts.map(slashes).filter((p) => p !== '').join('/'));
}

export function posixDirname(path: string): string {
	const p = slashes(path).replace(/\/+$/, '');
	const cut = p.lastIndexOf('/');
	if (cut < 0) return '.';
	return cut === 0 ? '/' : p.slice(0, cut);
}

export function posixBasename(path: string): string {
	const p = slashes(path).replace(/\/+$/, '');
	return p.slice(p.lastIndexOf('/') + 1);
}
