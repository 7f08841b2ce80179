import { PropertyIcons } from 'brenmoor-ui';
import { parseMetadataDateToMs } from '$lib/metadata/model/metadata-date-column-remap.logic';
import type { MetadataProvider, MetadataSchemaField, QuorexPlugin, RawMetadata } from '../../../types';

const ID = 'quorex.metadata.image';

const field = (key: string, label: string, type = 'string'): MetadataSchemaField => ({ key, label, type, icon: PropertyIcons[key] });

const FIELDS: MetadataSchemaField[] = [
	field('dimensions', 'Dimensions'),
	field('camera', 'Camera'),
	field('lens', 'Lens'),
	field('exposureTime', 'Exposure'),
	field('aperture', 'Aperture'),
	field('iso', 'ISO'),
	field('focalLength', 'Focal Length'),
	field('captured', 'Captured', 'date'),
	field('colorType', 'Color Type'),
	field('bitDepth', 'Bit Depth'),
	field('software', 'Software'),
	field('artist', 'Artist'),
	field('description', 'Description'),
	field('comment', 'Comment')
];

/** Raw keys copied unchanged. */
const AS_IS: [string, string][] = [
	['lens', 'LensModel'],
	['exposureTime', 'ExposureTime'],
	['iso', 'ISO'],
	['software', 'Software'],
	['artist', 'Artist'],
	['colorType', 'ColorType'],
	['bitDepth', 'BitDepth'],
	['description', 'ImageDescription'],
	['comment', 'UserComment']
];

const given = (raw: RawMetadata, key: string): string | undefined => {
	const v = raw[key];
	return typeof v === 'string' && v.trim() !== '' ? v : undefined;
};

export function extractImageMetadata(raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	const width = given(raw, 'Width');
	const height = given(raw, 'Height');
	if (width !== undefined && height !== undefined) {
		const w = Number(width);
		const h = Number(height);
		if (Number.isFinite(w)) out.width = w;
		if (Number.isFinite(h)) out.height = h;
		out.dimensions = `${width} × ${height}`;
	}
	const camera = [given(raw, 'Make'), given(raw, 'Model')].filter((v) => v !== undefined);
	if (camera.length > 0) out.camera = camera.join(' ');
	for (const [key, source] of AS_IS) {
		const v = given(raw, source);
		if (v !== undefined) out[key] = v;
	}
	const fNumber = given(raw, 'FNumber');
	if (fNumber !== undefined) out.aperture = `f/${fNumber}`;
	const focal = given(raw, 'FocalLength');
	if (focal !== undefined) out.focalLength = `${focal}mm`;
	const captured = parseMetadataDateToMs(given(raw, 'DateTimeOriginal') ?? given(raw, 'DateTime'));
	if (captured !== undefined) out.captured = captured;
	return out;
}

export const imageMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Image Metadata',
	priority: 10,
	extensions: ['jpg', 'jpeg', 'png', 'tiff', 'tif', 'webp'],
	mimeTypes: ['image/jpeg', 'image/png', 'image/tiff', 'image/webp'],
	categories: ['image'],
	extract: (_entry, raw) => extractImageMetadata(raw),
	schema: { fields: FIELDS },
	columnPolicy: { autoVisible: 'when-dominant', defaultVisibleFields: ['camera', 'lens', 'captured', 'dimensions'] }
};

export const imageMetadataPlugin = (): QuorexPlugin => ({
	id: ID,
	name: 'Image Metadata',
	version: '1.0.0',
	icons: FIELDS.flatMap((f) => (f.icon ? [f.icon] : [])),
	providers: [imageMetadataProvider]
});
