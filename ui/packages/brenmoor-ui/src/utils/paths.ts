// Windows and POSIX paths handled as text.

export type Separator = '/' | '\\';

const DRIVE_ABS = /^[A-Za-z]:[\\/]/;
const DRIVE = /^[A-Za-z]:/;

export function detectSeparator(path: string): Separator {
	return path.includes('\\') ? '\\' : '/';
}

function convertSeparators(path: string, sep: Separator): string {
	return sep === '\\' ? path.replace(/\//g, '\\') : path.replace(/\\/g, '/');
}

export function isAbsolutePath(path: string): boolean {
	if (path.startsWith('/') || DRIVE_ABS.test(path)) return true;
	if (!path.startsWith('\\\\')) return false;
	const parts = path.slice(2).split(/[\\/]/);
	return parts.length >= 2 && parts[0] !== '' && parts[1] !== '';
}

function isUncRoot(path: string): boolean {
	const m = /^\\\\([^\\/]+)[\\/]([^\\/]+)[\\/]*$/.exec(path);
	return m !== null;
}

export function stripTrailingSeparator(path: string): string {
	if (path === '' || path === '/' || path === '\\') return path;
	if (/^[A-Za-z]:[\\/]+$/.test(path)) return path.slice(0, 2) + path[2];
	if (isUncRoot(path)) return path.replace(/[\\/]+$/, '') + '\\';
	const stripped = path.replace(/[\\/]+$/, '');
	return stripped === '' ? path[0] : stripped;
}

interface SplitPath {
	root: string;
	segments: string[];
	sep: Separator;
}

function splitRoot(path: string): SplitPath {
	const sep = detectSeparator(path);
	const p = convertSeparators(stripTrailingSeparator(path), sep);
	let root = '';
	let rest = p;
	if (p.startsWith('\\\\')) {
		const parts = p.slice(2).split('\\');
		if (parts.length >= 2 && parts[0] !== '' && parts[1] !== '') {
			root = `\\\\${parts[0]}\\${parts[1]}\\`;
			rest = parts.slice(2).join('\\');
		} else {
			root = '\\\\';
			rest = p.slice(2);
		}
	} else if (DRIVE.test(p)) {
		root = p.slice(0, 2) + '\\';
		rest = p.slice(2);
		if (sep === '/') root = p.slice(0, 2) + '/';
	} else if (p.startsWith(sep)) {
		root = sep;
		rest = p.slice(1);
	}
	const segments = rest.split(sep).filter((s) => s !== '');
	return { root, segments, sep };
}

function joinRoot(root: string, segments: string[], sep: Separator): string {
	return root + segments.join(sep);
}

export function normalizePath(path: string): string {
	if (path === '') return '';
	const { root, segments, sep } = splitRoot(path);
	const out: string[] = [];
	for (const seg of segments) {
		if (seg === '.') continue;
		if (seg === '..') {
			if (out.length > 0 && out[out.length - 1] !== '..') out.pop();
			else if (!root) out.push('..');
			continue;
		}
		out.push(seg);
	}
	return joinRoot(root, out, sep);
}

export function parentDir(path: string): string {
	if (path === '') return '';
	const { root, segments, sep } = splitRoot(path);
	if (segments.length <= 1) return root;
	return joinRoot(root, segments.slice(0, -1), sep);
}

export function isFilesystemRoot(path: string): boolean {
	if (path === '') return false;
	const { root, segments } = splitRoot(path);
	return root !== '' && segments.length === 0;
}

export function normalizeForCompare(path: string): string {
	const sep = detectSeparator(path);
	const p = convertSeparators(stripTrailingSeparator(path), sep);
	return sep === '\\' ? p.toLowerCase() : p;
}

function compareForms(root: string, target: string): { r: string; t: string; sep: Separator } {
	const sep: Separator = root.includes('\\') || target.includes('\\') ? '\\' : '/';
	const fold = (p: string) => {
		const c = convertSeparators(stripTrailingSeparator(p), sep);
		return sep === '\\' ? c.toLowerCase() : c;
	};
	return { r: fold(root), t: fold(target), sep };
}

export function isWithinRoot(root: string, target: string): boolean {
	if (root === '' || target === '') return false;
	const { r, t, sep } = compareForms(root, target);
	if (r === t) return true;
	const prefix = r.endsWith(sep) ? r : r + sep;
	return t.startsWith(prefix);
}

export function pathStrictlyInside(root: string, target: string): boolean {
	if (!isWithinRoot(root, target)) return false;
	const { r, t } = compareForms(root, target);
	return r !== t;
}

export function relativeWithinRoot(root: string, target: string): string {
	if (!pathStrictlyInside(root, target)) return '';
	const { r, sep } = compareForms(root, target);
	const written = convertSeparators(stripTrailingSeparator(target), sep);
	const prefixLen = r.endsWith(sep) ? r.length : r.length + 1;
	return written.slice(prefixLen);
}

export function relativePath(target: string, root: string): string {
	if (!root) return '';
	return relativeWithinRoot(root, target);
}

export function joinWithinRoot(root: string, relative: string): string {
	if (!root) return relative;
	const sep = detectSeparator(root);
	const base = isFilesystemRoot(root) ? stripTrailingSeparator(root) : root.replace(/[\\/]+$/, '');
	const rel = convertSeparators(relative, sep).replace(/^[\\/]+/, '');
	if (rel === '') return root;
	return base.endsWith(sep) ? base + rel : base + sep + rel;
}

export function resolveRelativePath(base: string, relative: string): string {
	const { root, segments, sep } = splitRoot(base);
	const out = [...segments];
	for (const seg of convertSeparators(relative, sep).split(sep)) {
		if (seg === '' || seg === '.') continue;
		if (seg === '..') {
			out.pop();
			continue;
		}
		out.push(seg);
	}
	return joinRoot(root, out, sep);
}

export function getExtension(name: string): string {
	const dot = name.lastIndexOf('.');
	if (dot < 0 || dot === name.length - 1) return '';
	return name.slice(dot + 1).toLowerCase();
}

export function filenameForDisplay(name: string, showExtension: boolean, isFolder = false): string {
	if (showExtension || isFolder || name === '..') return name;
	const dot = name.lastIndexOf('.');
	if (dot <= 0) return name;
	return name.slice(0, dot);
}

export function getBaseName(name: string): string {
	const dot = name.lastIndexOf('.');
	return dot < 0 ? name : name.slice(0, dot);
}

export function getLeafName(path: string): string {
	if (path === '') return '';
	const { root, segments } = splitRoot(path);
	if (segments.length === 0) return root || path;
	return segments[segments.length - 1];
}
