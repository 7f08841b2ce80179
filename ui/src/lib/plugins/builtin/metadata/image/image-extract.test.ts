// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { extractImageMetadata } from './image-extract';

describe('image metadata extract', () => {
	it.each([
		['only a make names the camera', { Make: 'Canon' }, { camera: 'Canon' }],
		['make and model joined by one space', { Make: 'Canon', Model: 'EOS 5D' }, { camera: 'Canon EOS 5D' }],
		['only a model', { Model: 'EOS 5D', Make: '  ' }, { camera: 'EOS 5D' }],
		['aperture and focal length get their units', { FNumber: '2.8', FocalLength: '35' }, { aperture: 'f/2.8', focalLength: '35mm' }],
		[
			'the camera rationals read as numbers',
			{ FNumber: '28/5', FocalLength: '35/1', ExposureTime: '10/2500' },
			{ aperture: 'f/5.6', focalLength: '35mm', exposureTime: '1/250' }
		],
		['an aperture of a whole number and a fractional focal length', { FNumber: '8/1', FocalLength: '4250/1000' }, { aperture: 'f/8', focalLength: '4.3mm' }],
		['a long exposure in seconds', { ExposureTime: '30/1' }, { exposureTime: '30' }],
		['a rational that is no number stays as the core wrote it', { FNumber: '1/0', ExposureTime: 'n/a' }, { aperture: 'f/1/0', exposureTime: 'n/a' }],
		['a model that begins with the make names the camera once', { Make: 'Canon', Model: 'Canon EOS R5' }, { camera: 'Canon EOS R5' }],
		['dimensions keep the raw texts', { Width: '640', Height: '480' }, { width: 640, height: 480, dimensions: '640 × 480' }],
		['a width without a height gives no dimensions', { Width: '640' }, {}],
		[
			'plain fields copied as they are',
			{ LensModel: 'EF 50mm', ExposureTime: '1/125', ISO: '400', Software: 'GIMP', Artist: 'Ann', ColorType: 'RGB', BitDepth: '8', ImageDescription: 'Sea', UserComment: 'nice' },
			{ lens: 'EF 50mm', exposureTime: '1/125', iso: '400', software: 'GIMP', artist: 'Ann', colorType: 'RGB', bitDepth: '8', description: 'Sea', comment: 'nice' }
		],
		['empty sources give nothing', { Make: '', Model: '', FNumber: '', LensModel: '', DateTime: '' }, {}],
		['an unparseable capture date is left out', { DateTimeOriginal: 'sometime' }, {}]
	])('%s', (_name, raw, expected) => {
		expect(extractImageMetadata(raw)).toEqual(expected);
	});

	it('reads the capture time from DateTimeOriginal before DateTime, in local time', () => {
		const expected = new Date(2021, 4, 6, 7, 8, 9).getTime();
		expect(extractImageMetadata({ DateTimeOriginal: '2021:05:06 07:08:09', DateTime: '2000:01:01 00:00:00' }).captured).toBe(expected);
		expect(extractImageMetadata({ DateTime: '2021:05:06 07:08:09' }).captured).toBe(expected);
	});
});
