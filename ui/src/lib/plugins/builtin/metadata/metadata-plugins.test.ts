// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataRegistry } from '../../metadata-registry';
import { builtinMetadataPlugins } from '.';
import type { FileFacts, MetadataProvider } from '../../types';

const file = (name: string, size = 10): FileFacts => ({ name, path: '/d/' + name, is_dir: false, is_file: true, size, modified: 5 });

function registryWithBuiltins() {
	const registry = new MetadataRegistry({ invoke: async () => ({ Make: 'Canon', Model: 'EOS 5D', Title: 'Song', Channels: '2' }) });
	for (const plugin of builtinMetadataPlugins()) {
		for (const provider of plugin.providers ?? []) registry.register(provider as MetadataProvider, plugin.id);
	}
	return registry;
}

describe('built-in metadata plug-ins', () => {
	it('register with valid schemas and carry their field icons', () => {
		const registry = registryWithBuiltins();
		for (const plugin of builtinMetadataPlugins()) {
			expect(plugin.version).toBe('1.0.0');
			const provider = registry.getProvider(plugin.id)!;
			for (const field of provider.schema!.fields) {
				expect(field.icon, `${plugin.id} ${field.key}`).toMatch(/\S/);
				expect(plugin.icons).toContain(field.icon);
			}
		}
	});

	it('make the image columns default when photos dominate a folder', () => {
		const registry = registryWithBuiltins();
		const photos = Array.from({ length: 6 }, (_, i) => file(`p${i}.jpg`));
		const image = registry.getDirectoryMetadataProfile(photos).providers.find((p) => p.providerId === 'quorex.metadata.image');
		expect(image?.dominant).toBe(true);
		expect(registry.getProvider('quorex.metadata.image')?.columnPolicy?.defaultVisibleFields).toEqual(['camera', 'lens', 'captured', 'dimensions']);
	});

	// The image and audio extractions load with their first file: what is asked before waits for them.
	it.each([
		['a photo’s camera', 'a.JPG', { camera: 'Canon EOS 5D' }],
		['a song’s title and channels', 's.mp3', { title: 'Song', channelsFormatted: 'Stereo' }]
	])('extract %s through the registry, beside the base facts', async (_what, name, fields) => {
		const registry = registryWithBuiltins();
		const [first, second] = await Promise.all([registry.extractMetadata(file(name)), registry.extractMetadata(file('b' + name))]);
		for (const { extracted } of [first, second]) expect(extracted).toMatchObject({ ...fields, size: 10, modified: 5 });
	});

	it.each([
		['photos', 'p.png', 'quorex.metadata.image'],
		['songs', 's.flac', 'quorex.metadata.audio'],
		['sources', 'main.rs', 'quorex.metadata.code']
	])('offer a folder of %s its provider’s columns, never the base one', (_kind, name, id) => {
		const registry = registryWithBuiltins();
		const entries = Array.from({ length: 5 }, (_, i) => file(i + name));
		const providers = registry.getDirectoryMetadataProfile(entries).providers;
		expect(providers.map((p) => [p.providerId, p.dominant])).toEqual([[id, true]]);
	});
});
