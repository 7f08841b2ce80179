// URLs of a model's parts: the folder the model sits in, and texture references resolved there.
// Textures come only from local files, data: and blob: URLs; anything fetched from elsewhere is refused.
import { LOCAL_FILE_ROUTE } from '$lib/app/local-files';

export const MODEL3D_EXTENSIONS = ['gltf', 'glb', 'obj', 'stl', 'fbx', 'dae', 'ply', '3ds'];
/** Stands in for a refused texture, so the loader fails it and the surface stays untextured. */
export const REFUSED_URL = 'data:,';

/** Everything up to and including the URL's last separator: "/", an encoded backslash or an encoded slash. */
export function modelBasePath(url: string): string {
	const candidates = [url.lastIndexOf('/') + 1, ...['%5C', '%2F'].map((s) => {
		const at = url.toUpperCase().lastIndexOf(s);
		return at < 0 ? 0 : at + 3;
	})];
	return url.slice(0, Math.max(...candidates));
}

const encodedSeparator = (base: string) => (base.toUpperCase().endsWith('%5C') ? '%5C' : '%2F');

/** A texture reference as a URL the page may load. */
export function resolveTextureUrl(reference: string, basePath: string): string {
	const trimmed = reference.trim();
	if (/^(data|blob):/i.test(trimmed)) return trimmed;
	if (trimmed.startsWith(LOCAL_FILE_ROUTE)) return trimmed;
	try {
		const absolute = new URL(trimmed, globalThis.location?.href ?? 'http://local/');
		if (absolute.pathname.startsWith(LOCAL_FILE_ROUTE) && trimmed.startsWith(absolute.origin)) return trimmed;
	} catch {
		// not a URL: a relative file reference
	}
	if (/^[a-z][a-z0-9+.-]*:/i.test(trimmed)) return REFUSED_URL;
	const relative = trimmed.replace(/\\/g, '/').replace(/^\.\//, '');
	const segments = relative.split('/').filter((s) => s !== '').map((s) => encodeURIComponent(s));
	return basePath + segments.join(encodedSeparator(basePath));
}

export const modelExtension = (name: string) => {
	const dot = name.lastIndexOf('.');
	return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
};

const safeDecode = (segment: string) => {
	try {
		return decodeURIComponent(segment);
	} catch {
		return segment;
	}
};

/** A URL a loader asks for, as the page may load it: parts under the model's folder encoded once, the rest checked. */
export function rewriteModelUrl(url: string, basePath: string): string {
	if (!url.startsWith(basePath)) return resolveTextureUrl(url, basePath);
	const rest = url.slice(basePath.length);
	const segments = rest.replace(/^\.[\\/]/, '').split(/[\\/]/).filter((s) => s !== '').map((s) => encodeURIComponent(safeDecode(s)));
	return basePath + segments.join(encodedSeparator(basePath));
}
