// Type-level checks of the SDK's public declarations against the objects the host really builds;
// svelte-check fails on a drift, the runtime assertions are trivially true.
import { describe, expectTypeOf, it } from 'vitest';
import type { Component } from 'svelte';
import type { EventPayload, FileUtilsAPI, PluginAPI, PluginPaneContext, ThumbnailProviderProps, WorkspaceFoldersAPI } from './index';
import type { createPluginAPI } from '../api/host-api';
import type { createExternalPluginAPI } from '../api/plugin-api';
import AudioThumbnail from '../builtin/preview/audio/AudioThumbnail.svelte';
import FolderThumbnail from '../builtin/preview/folder/FolderThumbnail.svelte';
import VideoThumbnail from '../builtin/preview/video/VideoThumbnail.svelte';
import ImageThumbnail from '../builtin/preview/image/ImageThumbnail.svelte';

describe('the SDK declarations', () => {
	it('type the interface object the host builds, member by member', () => {
		expectTypeOf<ReturnType<typeof createPluginAPI>>().toEqualTypeOf<PluginAPI>();
		expectTypeOf<ReturnType<typeof createExternalPluginAPI>>().toEqualTypeOf<PluginAPI>();
		expectTypeOf<PluginAPI['files']>().toEqualTypeOf<FileUtilsAPI>();
		expectTypeOf<PluginAPI['workspaceFolders']>().toEqualTypeOf<WorkspaceFoldersAPI>();
		expectTypeOf<ReturnType<PluginAPI['explorer']['getActivePane']>>().toEqualTypeOf<PluginPaneContext | null>();
		expectTypeOf<ReturnType<PluginAPI['files']['readText']>>().resolves.toHaveProperty('revision').toBeString();
	});

	it('give core events their payloads, and other events unknown ones', () => {
		expectTypeOf<EventPayload<'core.file.renamed'>>().toEqualTypeOf<{ oldPath: string; newPath: string }>();
		expectTypeOf<EventPayload<'core.layout.settled'>['reasons']>().items.toBeString();
		expectTypeOf<EventPayload<'acme.tool.done'>>().toBeUnknown();
	});

	it('fit every built-in tile thumbnail, which reports its natural size as width and height', () => {
		// The components take further props of their own, hence the open record.
		type Tile = Component<ThumbnailProviderProps & Record<string, unknown>>;
		const tiles: Tile[] = [AudioThumbnail, FolderThumbnail, VideoThumbnail, ImageThumbnail];
		expectTypeOf(tiles).items.toEqualTypeOf<Tile>();
	});
});
