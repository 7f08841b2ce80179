import { PropertyIcons } from 'brenmoor-ui';
import type { MetadataProvider, MetadataSchemaField, QuorexPlugin } from '../../../types';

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

export const imageMetadataProvider: MetadataProvider = {
	type: 'metadata',
	id: ID,
	name: 'Image Metadata',
	priority: 10,
	extensions: ['jpg', 'jpeg', 'png', 'tiff', 'tif', 'webp'],
	mimeTypes: ['image/jpeg', 'image/png', 'image/tiff', 'image/webp'],
	categories: ['image'],
	// The extraction's code loads with the first image read; each extraction waits for it.
	extract: async (_entry, raw) => (await import('./image-extract')).extractImageMetadata(raw),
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
