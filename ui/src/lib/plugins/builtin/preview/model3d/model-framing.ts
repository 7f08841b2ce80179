// Where the camera stands to show a whole model, and the normals of a model that brought none.
import * as THREE from 'three';
import { mergeVertices } from 'three/examples/jsm/utils/BufferGeometryUtils.js';

/**
 * The camera's distance at which a sphere of `radius` fits both the vertical field of view and the
 * horizontal one the view's `aspect` (width / height) gives, with `margin` room around it.
 */
export function fitDistance(radius: number, verticalFovDeg: number, aspect: number, margin = 1.1): number {
	const vertical = THREE.MathUtils.degToRad(verticalFovDeg);
	const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * Math.max(aspect, 1e-3));
	return (radius * margin) / Math.sin(Math.min(vertical, horizontal) / 2);
}

/** An OBJ text without "vn" lines carries no normals of its own. */
export const objHasNormals = (text: string) => /^[ \t]*vn[ \t]/m.test(text);

/**
 * Replaces the per-face normals a loader made up with smooth ones: corners at one position are
 * joined and each gets the average of its faces' normals.
 */
export function smoothNormals(object: THREE.Object3D): void {
	object.traverse((child) => {
		const mesh = child as THREE.Mesh;
		if (!mesh.isMesh || !mesh.geometry?.attributes.position) return;
		const source = mesh.geometry;
		const bare = source.clone();
		bare.deleteAttribute('normal');
		const joined = mergeVertices(bare);
		joined.computeVertexNormals();
		bare.dispose();
		source.dispose();
		mesh.geometry = joined;
		for (const material of Array.isArray(mesh.material) ? mesh.material : [mesh.material]) {
			const shaded = material as THREE.MeshPhongMaterial;
			if ('flatShading' in shaded && shaded.flatShading) {
				shaded.flatShading = false;
				shaded.needsUpdate = true;
			}
		}
	});
}
