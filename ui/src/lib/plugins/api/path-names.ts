// The interface object's path helpers, shared by the host and the plug-in frame's page (which is
// built from its own script, so this module imports nothing).

const separator = (path: string) => (path.includes('\\') && !path.includes('/') ? '\\' : '/');

export function getBasename(path: string): string {
	const trimmed = String(path).replace(/[\\/]+$/, '');
	return trimmed.slice(Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\')) + 1);
}

export function getDirname(path: string): string {
	const text = String(path).replace(/[\\/]+$/, '');
	const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
	if (cut < 0) return '';
	return cut === 0 ? text.slice(0, 1) : text.slice(0, cut);
}

export function getExtension(path: string): string {
	const name = getBasename(path);
	const dot = name.lastIndexOf('.');
	return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function joinPath(...parts: string[]): string {
	const s = separator(parts.find((p) => p) ?? '/');
	return parts
		.filter((p) => p !== '')
		.map((p, i) => (i === 0 ? p.replace(/[\\/]+$/, '') || p : p.replace(/^[\\/]+|[\\/]+$/g, '')))
		.join(s);
}
