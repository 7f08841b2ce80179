// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { PreviewRegistry } from './registries';
import type { PreviewProvider } from './types';

const preview = (id: string, extra: Partial<PreviewProvider> = {}): PreviewProvider => ({ type: 'preview', id, name: id, ...extra });
const file = (name: string) => ({ name, path: `/d/${name}`, is_dir: false, is_file: true });

describe('PreviewRegistry', () => {
	it('answers from the registrations at the time of each read, however registrations and reads interleave', () => {
		const reg = new PreviewRegistry();
		const ids = (name: string) => reg.matchingProviders(file(name)).map((p) => p.id);
		reg.register(preview('text', { extensions: ['TXT'] }));
		reg.register(preview('any-code', { categories: ['code'] }));
		expect(ids('a.txt')).toEqual(['text']);
		reg.register(preview('better-text', { extensions: ['txt'], priority: 5 }));
		expect(ids('a.txt')).toEqual(['better-text', 'text']);
		expect(reg.getProvidersForExtension('.TXT').map((p) => p.id)).toEqual(['better-text', 'text']);
		reg.unregister('better-text');
		expect(ids('a.txt')).toEqual(['text']);
		expect(reg.getProvidersForExtension('txt').map((p) => p.id)).toEqual(['text']);
		expect(reg.getProvidersForCategory('code').map((p) => p.id)).toEqual(['any-code']);
		reg.unregister('any-code');
		expect(reg.getProvidersForCategory('code')).toEqual([]);
	});

	it('loads the code of the tile pictures that load on first draw once the late providers are in, a failed load kept quiet', async () => {
		const reg = new PreviewRegistry();
		const lazy = Object.assign(() => null, { preload: vi.fn(() => Promise.reject(new Error('offline'))) });
		const drawn = vi.fn(() => null);
		reg.register(preview('text', { thumbnail: drawn }));
		reg.deferLoad(async () => reg.register(preview('image', { thumbnail: lazy })));
		expect(lazy.preload).not.toHaveBeenCalled();
		await reg.preloadThumbnails();
		expect(lazy.preload).toHaveBeenCalledTimes(1);
		expect(drawn).not.toHaveBeenCalled();
		expect(reg.complete).toBe(true);
	});
});
