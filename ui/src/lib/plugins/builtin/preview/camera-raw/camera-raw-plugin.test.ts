// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataRegistry, ModuleRegistry, PreviewRegistry, ViewRegistry } from '../../../registries';
import { PluginManager } from '../../../plugin-manager';
import { registerBuiltinPlugins } from '../..';
import { builtinPreviewPlugins } from '..';
import { extractCameraRawMetadata } from './camera-raw-metadata-plugin';
import { cameraRawPlugin } from './camera-raw-plugin';
import { CAMERA_RAW_EXTENSIONS, CAMERA_RAW_MIME_TYPES, matchesCameraRawExtension } from './camera-raw.constants';

describe('camera RAW files', () => {
	it.each([
		['IMG_0001.DNG', true],
		['shot.cr3', true],
		['scan.tif', false],
		['raw', false]
	])('%s is RAW: %s', (name, expected) => {
		expect(matchesCameraRawExtension(name)).toBe(expected);
	});

	it('lists the 28 extensions and 23 MIME types, and its preview is never editable', () => {
		expect([CAMERA_RAW_EXTENSIONS.length, CAMERA_RAW_MIME_TYPES.length]).toEqual([28, 23]);
		const [preview, metadata] = cameraRawPlugin().providers as [import('$lib/plugins/types').PreviewProvider, import('$lib/plugins/types').MetadataProvider];
		expect([preview.id, preview.priority, metadata.id, metadata.priority]).toEqual(['quorex.camera-raw.preview', 101, 'quorex.camera-raw.metadata', 50]);
		expect(preview.isEditable?.({ name: 'a.dng', path: '/a.dng', is_dir: false, is_file: true })).toBe(false);
		expect(preview.createSession).toBeUndefined();
		expect(preview.toolbar).toBeUndefined();
	});
});

describe('the RAW and image rows', () => {
	it('send DNG in any case to the RAW provider and TIFF to the image provider', async () => {
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const manager = new PluginManager({ registries, settings: { loadSettings: async () => {}, clearCache: () => {}, getAll: () => ({}) } });
		await registerBuiltinPlugins(manager, {}, builtinPreviewPlugins());
		const chosen = (name: string) => registries.previews.getProviderForFile({ name, path: `/p/${name}`, is_dir: false, is_file: true })?.id;
		expect([chosen('A.DNG'), chosen('b.tif'), chosen('c.jpeg')]).toEqual(['quorex.camera-raw.preview', 'quorex.image.preview', 'quorex.image.preview']);
	});
});

describe('camera RAW metadata', () => {
	it.each([
		[{ FNumber: '4' }, { aperture: 'f/4' }],
		[{ Aperture: 'f/2.8' }, { aperture: 'f/2.8' }],
		[{ FNumber: ' ', Aperture: '5.6' }, { aperture: 'f/5.6' }],
		[{ FocalLength: '50' }, { focalLength: '50mm' }],
		[{ FocalLength: '35 mm' }, { focalLength: '35 mm' }],
		[{ Make: 'Canon', Model: 'EOS R5' }, { camera: 'Canon EOS R5' }],
		[{ Model: 'X100V' }, { camera: 'X100V' }],
		[{ ImageWidth: '6000', ExifImageHeight: '4000' }, { width: 6000, height: 4000, dimensions: '6000 × 4000' }],
		[{ Width: '6000', Height: 'tall' }, {}],
		[{ Width: '6000' }, {}],
		[{ GPSLatitude: '1 N', GPSLongitude: '2 E' }, { gpsCoordinates: '1 N, 2 E' }],
		[{ GPSLatitude: '1 N' }, {}],
		[{ ShutterSpeed: '1/200', ISOSpeedRatings: '400', ProcessingSoftware: 'dcraw' }, { exposureTime: '1/200', iso: '400', software: 'dcraw' }],
		[{ DateTimeOriginal: 'not a date' }, {}]
	])('%o gives %o', (raw, expected) => {
		expect(extractCameraRawMetadata(raw)).toEqual(expected);
	});

	it('reads the capture time from the first date key present', () => {
		const captured = extractCameraRawMetadata({ CreateDate: '2024:05:06 07:08:09' }).captured;
		expect(typeof captured).toBe('number');
	});
});
