// The facts of a file entry that providers are matched on.
import { getFileCategory, getMimeType } from 'brenmoor-ui';
import type { FileFacts, FileMatchAPI } from './types';

/** The text after the last "." lower-cased; ".bashrc" gives "bashrc". */
export function extensionOf(name: string): string {
	const dot = name.lastIndexOf('.');
	if (dot < 0) return '';
	return name.slice(dot + 1).toLowerCase();
}

export function factsOf(entry: FileFacts) {
	const extension = extensionOf(entry.name);
	const mime = (entry.mimeType ?? (extension ? getMimeType(entry.name) : 'application/octet-stream')).toLowerCase();
	const category = entry.is_dir ? 'folder' : (entry.category ?? (extension ? getFileCategory(entry.name) : 'unknown'));
	return { extension, mime, category };
}

export const fileMatch: FileMatchAPI = {
	matchesExtension: (entry, list) => {
		const dot = entry.name.lastIndexOf('.');
		if (dot < 0) return false;
		const ext = entry.name.slice(dot + 1).toLowerCase();
		return list.some((e) => e.toLowerCase() === ext);
	},
	matchesMime: (entry, list) =>
		entry.mimeType !== undefined && list.some((m) => m.toLowerCase() === entry.mimeType!.toLowerCase()),
	matchesCategory: (entry, list) => entry.category !== undefined && list.includes(entry.category)
};

export const byPriority = <T extends { provider: { priority?: number } }>(list: T[]) =>
	[...list].sort((a, b) => (b.provider.priority ?? 0) - (a.provider.priority ?? 0));

/** Each key's registrations, priority descending; equal priorities keep registration order. */
export function indexBy<T extends { provider: { priority?: number } }>(regs: T[], keys: (r: T) => Set<string>) {
	const index = new Map<string, T[]>();
	for (const reg of regs) {
		for (const key of keys(reg)) {
			const list = index.get(key) ?? [];
			list.push(reg);
			index.set(key, list);
		}
	}
	for (const [key, list] of index) index.set(key, byPriority(list));
	return index;
}
