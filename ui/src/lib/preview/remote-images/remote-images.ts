// A note's pictures from elsewhere: the page's policy lets nothing load from another origin, so
// a note's remote images stay unloaded until the person asks for that note's. Then the core
// fetches each one (within its own bounds) and the page shows the bytes from a blob: address.
import { SvelteSet } from 'svelte/reactivity';
import { invoke } from '$lib/core/bridge';

/** Whether an image address reaches past the program itself (http or https of another origin). */
export function isRemoteImageAddress(address: string | null | undefined, base: string = globalThis.location?.href ?? ''): boolean {
	const text = (address ?? '').trim();
	if (text === '') return false;
	let url: URL;
	try {
		url = new URL(text, base || undefined);
	} catch {
		return false;
	}
	if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
	return url.origin !== new URL(base).origin;
}

/** The remote addresses a `srcset` names. */
export function remoteSrcsetAddresses(srcset: string | null | undefined, base?: string): string[] {
	return (srcset ?? '')
		.split(',')
		.map((part) => part.trim().split(/\s+/)[0] ?? '')
		.filter((address) => isRemoteImageAddress(address, base));
}

// The notes the person let load remote images in this run of the program; every place showing
// one of them loads its images.
const allowedNotes = new SvelteSet<string>();

export function remoteImagesAllowed(notePath: string): boolean {
	return allowedNotes.has(notePath);
}

export function allowRemoteImages(notePath: string): void {
	allowedNotes.add(notePath);
}

const CACHE_LIMIT = 64;
const fetched = new Map<string, Promise<string>>();

/** A blob: address for the remote image, fetched once by the core and kept for a while. */
export function remoteImageBlobUrl(address: string, fetchBytes: (url: string) => Promise<ArrayBuffer> = coreFetch): Promise<string> {
	const url = new URL(address, globalThis.location?.href).href;
	const known = fetched.get(url);
	if (known) {
		fetched.delete(url);
		fetched.set(url, known);
		return known;
	}
	const made = fetchBytes(url).then((bytes) => URL.createObjectURL(new Blob([bytes])));
	made.catch(() => fetched.delete(url));
	fetched.set(url, made);
	while (fetched.size > CACHE_LIMIT) {
		const [oldest, blob] = fetched.entries().next().value as [string, Promise<string>];
		fetched.delete(oldest);
		void blob.then((made) => URL.revokeObjectURL(made), () => {});
	}
	return made;
}

function coreFetch(url: string): Promise<ArrayBuffer> {
	return invoke<ArrayBuffer>('fetch_remote_image_cmd', { url }, { accept: 'application/octet-stream' });
}

export function forgetRemoteImagesForTests(): void {
	allowedNotes.clear();
	fetched.clear();
}

const SWAPPED = 'data-remote-src';

/** The note's pictures from elsewhere under `root`, not yet shown through the core. */
export function remoteImagesIn(root: ParentNode): HTMLImageElement[] {
	return [...root.querySelectorAll('img')].filter(
		(img) => isRemoteImageAddress(img.getAttribute('src')) || remoteSrcsetAddresses(img.getAttribute('srcset')).length > 0
	);
}

/** Shows each remote picture under `root` from the bytes the core fetched. */
export function showRemoteImages(root: ParentNode, fetchBytes?: (url: string) => Promise<ArrayBuffer>): Promise<void>[] {
	return remoteImagesIn(root).map(async (img) => {
		const src = img.getAttribute('src');
		const address = isRemoteImageAddress(src) ? src! : remoteSrcsetAddresses(img.getAttribute('srcset'))[0];
		// A picture set would ask the page for each of its members: the one fetched here stands for all.
		img.removeAttribute('srcset');
		img.setAttribute(SWAPPED, address);
		try {
			const blob = await remoteImageBlobUrl(address, fetchBytes);
			if (img.getAttribute(SWAPPED) === address) img.setAttribute('src', blob);
		} catch {
			img.setAttribute('src', '');
		}
	});
}
