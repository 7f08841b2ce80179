// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countModel, nextViewMode, statsSizeText, type ViewMode } from './model-stats';
import { REFUSED_URL, modelBasePath, resolveTextureUrl, rewriteModelUrl } from './model-urls';

const model = '/__quorex/asset/home%2Fme%2Fparts%2Fmodel.OBJ';
const base = '/__quorex/asset/home%2Fme%2Fparts%2F';

describe('model URLs', () => {
	it('finds the folder of an encoded asset URL', () => {
		expect(modelBasePath(model)).toBe(base);
		expect(modelBasePath('/__quorex/asset/C%3A%5Cm%5Cx.glb')).toBe('/__quorex/asset/C%3A%5Cm%5C');
	});

	it.each([
		['textures\\wood.png', `${base}textures%2Fwood.png`],
		['./wood grain.png', `${base}wood%20grain.png`],
		['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
		['blob:http://127.0.0.1/abc', 'blob:http://127.0.0.1/abc'],
		['/__quorex/asset/home%2Fme%2Fother.png', '/__quorex/asset/home%2Fme%2Fother.png'],
		['https://tracker.example/t.png', REFUSED_URL],
		['http://tracker.example/t.png', REFUSED_URL],
		['file:///etc/passwd', REFUSED_URL]
	])('texture %s loads from %s', (reference, url) => {
		expect(resolveTextureUrl(reference, base)).toBe(url);
	});

	it('encodes what a loader joins to the model folder once', () => {
		expect(rewriteModelUrl(`${base}textures\\wood.png`, base)).toBe(`${base}textures%2Fwood.png`);
		expect(rewriteModelUrl(model, base)).toBe(model);
		expect(rewriteModelUrl(`${base}my%20part.bin`, base)).toBe(`${base}my%20part.bin`);
	});
});

describe('model statistics', () => {
	const mesh = (positions: number, index?: number) => ({ isMesh: true, geometry: { attributes: { position: { count: positions } }, index: index === undefined ? null : { count: index } } });
	const group = (...children: object[]) => ({ traverse: (visit: (o: never) => void) => [{}, ...children].forEach((c) => visit(c as never)) });

	it('counts an unindexed cube of 12 triangles and an indexed one', () => {
		expect(countModel(group(mesh(36)), 0, { x: 100, y: 50, z: 20 })).toEqual({ vertices: 36, triangles: 12, meshes: 1, animations: 0, dimensions: { x: 100, y: 50, z: 20 } });
		expect(countModel(group(mesh(24, 36), mesh(3)), 2, { x: 1, y: 1, z: 1 })).toMatchObject({ vertices: 27, triangles: 13, meshes: 2, animations: 2 });
		expect(statsSizeText({ x: 100, y: 50, z: 20 })).toBe('100.00 × 50.00 × 20.00');
	});

	it('cycles the view modes back to the material view after three presses', () => {
		let mode: ViewMode = 'default';
		const seen = [];
		for (let i = 0; i < 3; i++) seen.push((mode = nextViewMode(mode)));
		expect(seen).toEqual(['wireframe', 'normals', 'default']);
	});
});
