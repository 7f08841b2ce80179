// Camera-RAW metadata from the ExifTool tags the core delivers.
import { PropertyIcons } from 'brenmoor-ui';
import { parseMetadataDateToMs } from '$lib/metadata/model/metadata-date-column-remap.logic';
import type { MetadataProvider, MetadataSchemaField, RawMetadata } from '$lib/plugins/types';
import { CAMERA_RAW_EXTENSIONS, CAMERA_RAW_MIME_TYPES, CAMERA_RAW_PLUGIN_ID, matchesCameraRawExtension } from './camera-raw.constants';

const field = (key: string, label: string, type = 'string'): MetadataSchemaField => ({ key, label, type, icon: PropertyIcons[key] });

export const CAMERA_RAW_FIELDS: MetadataSchemaField[] = [
	field('dimensions', 'Dimensions'),
	field('camera', 'Camera'),
	field('lens', 'Lens'),
	field('exposureTime', 'Exposure'),
	field('aperture', 'Aperture'),
	field('iso', 'ISO'),
	field('focalLength', 'Focal Length'),
	field('captured', 'Captured', 'date'),
	field('whiteBalance', 'White Balance'),
	field('colorTemperature', 'Color Temperature'),
	field('flash', 'Flash'),
	field('meteringMode', 'Metering Mode'),
	field('exposureProgram', 'Exposure Program'),
	field('gpsCoordinates', 'GPS'),
	field('software', 'Software'),
	field('description', 'Description')
];

const AS_IS: [string, string[]][] = [
	['lens', ['LensModel', 'Lens']],
	['exposureTime', ['ExposureTime', 'ShutterSpeed']],
	['iso', ['ISO', 'ISOSpeedRatings']],
	['software', ['Software', 'ProcessingSoftware']],
	['description', ['ImageDescription', 'Description']],
	['whiteBalance', ['WhiteBalance']],
	['colorTemperature', ['ColorTemperature']],
	['flash', ['Flash']],
	['meteringMode', ['MeteringMode']],
	['exposureProgram', ['ExposureProgram']]
];

/** The first non-blank of the keys. */
function first(raw: RawMetadata, keys: string[]): string | undefined {
	for (const key of keys) {
		const v = raw[key];
		if (typeof v === 'string' && v.trim() !== '') return v;
	}
	return undefined;
}

const numeric = (text: string) => text.trim() !== '' && Number.isFinite(Number(text));

export function extractCameraRawMetadata(raw: RawMetadata): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	const width = first(raw, ['Width', 'ImageWidth', 'ExifImageWidth']);
	const height = first(raw, ['Height', 'ImageHeight', 'ExifImageHeight']);
	if (width !== undefined && height !== undefined && numeric(width) && numeric(height)) {
		out.width = Number(width);
		out.height = Number(height);
		out.dimensions = `${width} × ${height}`;
	}
	const camera = [first(raw, ['Make']), first(raw, ['Model'])].filter((v) => v !== undefined);
	if (camera.length > 0) out.camera = camera.join(' ');
	for (const [key, sources] of AS_IS) {
		const v = first(raw, sources);
		if (v !== undefined) out[key] = v;
	}
	const aperture = first(raw, ['FNumber', 'Aperture']);
	if (aperture !== undefined) out.aperture = aperture.startsWith('f/') ? aperture : `f/${aperture}`;
	const focal = first(raw, ['FocalLength']);
	if (focal !== undefined) out.focalLength = focal.endsWith('mm') ? focal : `${focal}mm`;
	const captured = parseMetadataDateToMs(first(raw, ['DateTimeOriginal', 'CreateDate', 'DateTime']));
	if (captured !== undefined) out.captured = captured;
	const lat = first(raw, ['GPSLatitude']);
	const lon = first(raw, ['GPSLongitude']);
	if (lat !== undefined && lon !== undefined) out.gpsCoordinates = `${lat}, ${lon}`;
	return out;
}

export const cameraRawMetadataProvider = (): MetadataProvider => ({
	type: 'metadata',
	id: `${CAMERA_RAW_PLUGIN_ID}.metadata`,
	name: 'Camera RAW Metadata',
	priority: 50,
	extensions: CAMERA_RAW_EXTENSIONS,
	mimeTypes: CAMERA_RAW_MIME_TYPES,
	canHandle: (entry) => matchesCameraRawExtension(entry.name),
	extract: (_entry, raw) => extractCameraRawMetadata(raw),
	schema: { fields: CAMERA_RAW_FIELDS },
	columnPolicy: { autoVisible: 'when-dominant', defaultVisibleFields: ['camera', 'lens', 'captured', 'dimensions', 'iso'] }
});
