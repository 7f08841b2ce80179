// @vitest-environment node
import { describe, expect, it } from 'vitest';
import * as THREE from 'three';
import { OBJLoader } from 'three/examples/jsm/loaders/OBJLoader.js';
import { fitDistance, objHasNormals, smoothNormals } from './model-framing';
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

describe('framing and normals', () => {
	// The visible half-extent at a distance, for a field of view in degrees.
	const halfExtent = (distance: number, fovDeg: number) => distance * Math.tan(THREE.MathUtils.degToRad(fovDeg) / 2);
	const horizontalFov = (fovDeg: number, aspect: number) => THREE.MathUtils.radToDeg(2 * Math.atan(Math.tan(THREE.MathUtils.degToRad(fovDeg) / 2) * aspect));

	it.each([
		['a wide view', 2],
		['a square view', 1],
		['a panel three times as tall as wide', 1 / 3]
	])('fits a sphere of radius √3 in both directions of %s', (_name, aspect) => {
		const distance = fitDistance(Math.sqrt(3), 50, aspect);
		for (const fov of [50, horizontalFov(50, aspect)]) expect(halfExtent(distance, fov)).toBeGreaterThan(Math.sqrt(3));
		// And not much farther than it needs in the narrower direction.
		expect(halfExtent(distance, Math.min(50, horizontalFov(50, aspect)))).toBeLessThan(Math.sqrt(3) * 1.3);
	});

	// A square pyramid without "vn" lines: its apex is shared by four sloping faces.
	const PYRAMID = ['v 0 1 0', 'v -1 0 -1', 'v 1 0 -1', 'v 1 0 1', 'v -1 0 1', 'f 1 3 2', 'f 1 4 3', 'f 1 5 4', 'f 1 2 5', 'f 2 3 4 5'].join('\n');

	it('gives an OBJ without normals smooth ones: the apex shared by four faces points straight up', () => {
		expect([objHasNormals(PYRAMID), objHasNormals(`${PYRAMID}\nvn 0 1 0`)]).toEqual([false, true]);
		const object = new OBJLoader().parse(PYRAMID);
		const apexNormals = (o: THREE.Object3D) => {
			const found: number[][] = [];
			o.traverse((child) => {
				const mesh = child as THREE.Mesh;
				if (!mesh.isMesh) return;
				const { position, normal } = mesh.geometry.attributes;
				for (let i = 0; i < position.count; i++)
					if (position.getY(i) === 1) found.push([normal.getX(i), normal.getY(i), normal.getZ(i)].map((n) => Math.round(n * 1000) / 1000));
			});
			return found;
		};
		// The loader's own normals are the faces': four different ones at the apex.
		expect(new Set(apexNormals(object).map(String)).size).toBe(4);
		smoothNormals(object);
		const smoothed = apexNormals(object);
		expect(smoothed.length).toBeGreaterThan(0);
		for (const n of smoothed) expect(n).toEqual([0, 1, 0]);
	});
});
