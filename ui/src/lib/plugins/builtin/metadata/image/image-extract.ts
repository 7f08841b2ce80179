// Reads an image's fields from the camera and file facts the core gives.
import { parseMetadataDateToMs } from '$lib/metadata/model/metadata-date-column-remap.logic';
import type { RawMetadata } from '../../../types';

/** Raw keys copied unchanged. */
const AS_IS: [string, string][] = [
	['lens', 'LensModel'],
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

/** A rational "n/d" as the core writes it, or a plain decimal number. */
function rationalValue(text: string): number | undefined {
	const parts = text.trim().split('/');
	if (parts.length > 2 || parts.some((p) => !/^-?\d+(\.\d+)?$/.test(p.trim()))) return undefined;
	const value = parts.length === 2 ? Number(parts[0]) / Number(parts[1]) : Number(parts[0]);
	return Number.isFinite(value) ? value : undefined;
}

/** Up to `digits` decimals, without trailing zeros. */
const decimal = (value: number, digits: number) => String(Number(value.toFixed(digits)));

/** A rational reduced as a person reads it: 28/5 is 5.6, 10/2500 is 1/250; other texts stay as they are. */
function readableNumber(text: string, digits: number): string {
	const value = rationalValue(text);
	return value === undefined ? text : decimal(value, digits);
}

function readableExposure(text: string): string {
	const value = rationalValue(text);
	if (value === undefined || value <= 0) return text;
	if (value >= 1) return decimal(value, 1);
	const denominator = 1 / value;
	return Math.abs(denominator - Math.round(denominator)) < 1e-6 ? `1/${Math.round(denominator)}` : decimal(value, 4);
}

/** Make and model joined, once: a model that already begins with the make stands alone. */
function cameraName(make: string | undefined, model: string | undefined): string | undefined {
	if (make !== undefined && model !== undefined && model.toLowerCase().startsWith(make.trim().toLowerCase())) return model;
	const parts = [make, model].filter((v) => v !== undefined);
	return parts.length > 0 ? parts.join(' ') : undefined;
}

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
	const camera = cameraName(given(raw, 'Make'), given(raw, 'Model'));
	if (camera !== undefined) out.camera = camera;
	for (const [key, source] of AS_IS) {
		const v = given(raw, source);
		if (v !== undefined) out[key] = v;
	}
	const exposure = given(raw, 'ExposureTime');
	if (exposure !== undefined) out.exposureTime = readableExposure(exposure);
	const fNumber = given(raw, 'FNumber');
	if (fNumber !== undefined) out.aperture = `f/${readableNumber(fNumber, 1)}`;
	const focal = given(raw, 'FocalLength');
	if (focal !== undefined) out.focalLength = `${readableNumber(focal, 1)}mm`;
	const captured = parseMetadataDateToMs(given(raw, 'DateTimeOriginal') ?? given(raw, 'DateTime'));
	if (captured !== undefined) out.captured = captured;
	return out;
}
